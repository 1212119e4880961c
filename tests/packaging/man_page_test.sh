#!/usr/bin/env bash
# The man page formats without a single warning, and names the version it ships with.
#   man_page_test.sh MAN_PAGE VERSION
# Exit 77 (skipped) where groff is missing.
set -euo pipefail
page=$1 version=$2

if ! command -v groff >/dev/null; then
  echo "SKIPPED: groff is not installed"
  exit 77
fi

warnings=$(groff -ww -z -man "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "$warnings"
  echo "FAIL: groff -ww -z -man warns"
  exit 1
fi

th=$(grep -m1 '^\.TH ' "$page")
if [[ $th != *"\"txtsite $version\""* ]]; then
  echo "$th"
  echo "FAIL: the .TH line does not name txtsite $version"
  exit 1
fi
echo "ok"
