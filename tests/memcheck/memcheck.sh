#!/bin/sh
# Runs one program under memcheck and answers as the program would, unless
# memcheck found something: then the log goes to standard error and the status
# is 99. Something is a memory error, a definite or indirect leak, or, after a
# run that ended with status 0, a descriptor the program opened and left open.
# A run that stopped (non-zero status) leaves its files to the system by design,
# so its descriptors are not held against it. Descriptors the program inherited
# are never its own leak. Used as TXTSITE_WRAPPER by the end-to-end runner.
log=$(mktemp "${TMPDIR:-/tmp}/txtsite-memcheck.XXXXXX") || exit 99
trap 'rm -f "$log"' EXIT

valgrind --quiet --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --track-fds=yes --log-file="$log" "$@"
status=$?

# Every log line begins with "==pid== ". The descriptor report is a header line
# and one block per descriptor: "Open ..." and then either "<inherited from
# parent>" or the stack that opened it. Anything outside that report is an error.
verdict=$(awk '
  { sub(/^==[0-9]+== ?/, "") }
  /^FILE DESCRIPTORS:/ { fds = 1; next }
  fds && /^Open / { block = 1; next }
  fds && block && /^[ \t]+<inherited from parent>/ { block = 0; next }
  fds && block && /^[ \t]+[^ \t]/ { opened++; block = 0; next }
  fds && (/^$/ || /^[ \t]/) { next }
  /^$/ { next }
  { fds = 0; errors++ }
  END { print errors + 0, opened + 0 }
' "$log")
errors=${verdict% *}
opened=${verdict#* }

if [ "$errors" -ne 0 ] || { [ "$status" -eq 0 ] && [ "$opened" -ne 0 ]; }; then
  cat "$log" >&2
  exit 99
fi
exit "$status"
