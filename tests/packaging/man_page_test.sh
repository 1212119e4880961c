#!/usr/bin/env bash
# The man page formats without a single warning, names the version it ships with,
# and names the licence and its holder as LICENSE does.
#   man_page_test.sh MAN_PAGE VERSION LICENSE
# Exit 77 (skipped) where groff is missing.
set -euo pipefail
page=$1 version=$2 license=$3

fail() { echo "FAIL: $*"; exit 1; }

if ! command -v groff >/dev/null; then
  echo "SKIPPED: groff is not installed"
  exit 77
fi

warnings=$(groff -ww -z -man "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "$warnings"
  fail "groff -ww -z -man warns"
fi

th=$(grep -m1 '^\.TH ' "$page")
if [[ $th != *"\"txtsite $version\""* ]]; then
  echo "$th"
  fail "the .TH line does not name txtsite $version"
fi

# The page as a reader sees it, on one line; (C) is how ASCII shows the sign.
text=$(groff -man -Tascii -rLL=2000n -P-cbou "$page" 2>/dev/null | tr -s ' \n' '  ')
name=$(head -1 "$license")
holder=$(sed -n 's/^Copyright (c) //p' "$license")
[[ -n $name && -n $holder ]] || fail "$license has no licence name or copyright line"
[[ $text == *"Copyright (C) $holder"* ]] || fail "the man page does not say 'Copyright (C) $holder'"
[[ $text == *"$name"* ]] || fail "the man page does not name the $name"
echo "ok"
