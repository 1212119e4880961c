#!/usr/bin/env bash
# The before-and-after example of the README holds: its article, run through the
# program, gives exactly the page and the index line that the README shows.
#   readme_example_test.sh PROGRAM README
# The README marks the three blocks with HTML comments; the texts there are UTF-8
# with LF, the files the program reads and writes windows-1250 with CR LF.
set -euo pipefail
program=$1 readme=$2

fail() { echo "FAIL: $*"; exit 1; }

# The lines of the fenced block that follows "<!-- MARK" up to "<!-- end of".
block() {
  awk -v mark="<!-- $1" '
    index($0, mark) == 1 { inside = 1; next }
    inside && /^<!-- end of / { exit }
    inside && /^```/ { next }
    inside { print }
  ' "$readme"
}
as_cp1250() { sed 's/$/\r/' | iconv -f utf-8 -t cp1250; }

article=$(grep -o -m1 '<!-- example article: [^ ]*' "$readme" | sed 's/.*: //')
page=$(grep -o -m1 '<!-- example page: [^ ]*' "$readme" | sed 's/.*: //')
[[ -n $article && -n $page ]] || fail "the README marks no example article or page"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
block "example article:" | as_cp1250 >"$work/src/$article"
block "example page:" | as_cp1250 >"$work/expected-page"
block "example index line" | as_cp1250 >"$work/expected-index-line"
[[ -s $work/src/$article && -s $work/expected-page && -s $work/expected-index-line ]] || fail "an example block is empty"

# The files the article's tags name, so that the copies can be looked for.
grep -o '<[^>]*>' "$work/src/$article" | tr -d '<>' >"$work/tags"
while IFS= read -r name; do
  printf 'file %s\n' "$name" >"$work/src/$name"
done <"$work/tags"

status=0
"$program" "$work/src" "$work/out" >"$work/stdout" 2>&1 || status=$?
[[ $status -eq 0 ]] || { cat "$work/stdout"; fail "exit status $status"; }

if ! cmp "$work/expected-page" "$work/out/$page"; then
  diff <(iconv -f cp1250 -t utf-8 "$work/expected-page") <(iconv -f cp1250 -t utf-8 "$work/out/$page") || true
  fail "$page differs from the README"
fi
grep -q -x -F -f "$work/expected-index-line" "$work/out/index.htm" || fail "index.htm lacks the README's index line"
while IFS= read -r name; do
  # The program upper-cases a-z and nothing else.
  # shellcheck disable=SC2018,SC2019
  upper=$(tr 'a-z' 'A-Z' <<<"$name")
  cmp -s "$work/src/$name" "$work/out/OBRAZKY/$upper" || fail "$name was not copied as OBRAZKY/$upper"
done <"$work/tags"
echo "ok"
