#!/bin/sh
# Runs a test binary whose program runs go through memcheck.sh, or reports the
# test as skipped (status 77) where memcheck cannot run.
# Usage: run_memcheck.sh SKIP-REASON COMMAND [ARG...]; an empty reason runs it.
reason=$1
shift
if [ -n "$reason" ]; then
  echo "memcheck skipped: $reason"
  exit 77
fi
if ! command -v valgrind >/dev/null 2>&1; then
  echo "memcheck skipped: valgrind is not installed"
  exit 77
fi
exec "$@"
