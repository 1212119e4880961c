#!/usr/bin/env bash
# Every line the program can print on its console is explained in the README and
# in the man page. The lines are read off the sources: each TextWriteLine on
# ConsoleOut and each StopIfFailed, whose quoted pieces are the fixed text and whose
# other pieces (a path, a name) the documents write as a word in capitals.
#   messages_test.sh SOURCE_DIR
set -euo pipefail
source=$1

fail() { echo "FAIL: $*"; exit 1; }

# One extended regular expression per message, fixed text quoted, values as [A-Z]+.
# shellcheck disable=SC2016  # the single quotes hold an awk program
patterns=$(
  find "$source/src" -name '*.cpp' -print0 | xargs -0 awk '
    function quote(text,    out, i, c) {
      out = ""
      for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        out = out (c ~ /[][.*+?(){}|^$\\]/ ? "\\" c : c)
      }
      return out
    }
    # Named texts such as: constexpr std::string_view WriteFailed = "...";
    match($0, /string_view [A-Za-z]+ = "[^"]*"/) {
      split(substr($0, RSTART, RLENGTH), parts, " = ")
      split(parts[1], words, " ")
      named[words[2]] = substr(parts[2], 2, length(parts[2]) - 2)
    }
    /TextWriteLine\(ConsoleOut, \{|StopIfFailed\(\{/ {
      rest = substr($0, index($0, "{") + 1)
      rest = substr(rest, 1, index(rest, "}") - 1)
      pattern = ""; fixed = 0
      while (length(rest) > 0) {
        sub(/^[ ,]+/, "", rest)
        if (rest ~ /^"/) {
          match(rest, /^"[^"]*"/)
          piece = substr(rest, 2, RLENGTH - 2)
          pattern = pattern quote(piece); fixed += length(piece)
        } else if (match(rest, /^[A-Za-z]+\([^)]*\)/)) {
          pattern = pattern "[A-Z]+"
        } else if (match(rest, /^[A-Za-z]+/)) {
          piece = named[substr(rest, 1, RLENGTH)]
          pattern = pattern quote(piece); fixed += length(piece)
        } else {
          break
        }
        rest = substr(rest, RLENGTH + 1)
      }
      if (fixed > 0) print pattern
    }
  ' | sort -u
)
count=$(grep -c . <<<"$patterns" || true)
[[ $count -ge 10 ]] || { echo "$patterns"; fail "found only $count messages in the sources"; }

# The man page as a reader sees it, each paragraph on one line, blanks squeezed.
manual=$(mktemp)
trap 'rm -f "$manual"' EXIT
documents=("$source/README.md")
names=("README.md")
if command -v groff >/dev/null; then
  groff -man -Tascii -rLL=2000n -P-cbou "$source/doc/txtsite.1" 2>/dev/null | tr -s ' ' >"$manual"
  documents+=("$manual")
  names+=("doc/txtsite.1")
else
  echo "note: groff is not installed, the man page is not checked"
fi

missing=0
while IFS= read -r pattern; do
  for i in "${!documents[@]}"; do
    if ! grep -q -E -- "$pattern" "${documents[$i]}"; then
      echo "${names[$i]} does not explain: $pattern"
      missing=1
    fi
  done
done <<<"$patterns"
[[ $missing -eq 0 ]] || fail "undocumented messages"
echo "ok: $count messages"
