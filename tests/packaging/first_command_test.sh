#!/usr/bin/env bash
# The README's first command, word for word, on a fresh copy of the source where
# GoogleTest cannot be found: it builds the program, publishes the sample articles
# where the README says, and the configure step names the package that brings the
# tests back, once. With -DTXTSITE_TESTS=OFF the configure step says nothing of it.
#   first_command_test.sh SOURCE_DIR
# Exit 77 (skipped) where git is missing or the source is no git checkout.
set -euo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=copy_source.sh
. "$here/copy_source.sh"

fail() { echo "FAIL: $*"; exit 1; }

if ! command -v git >/dev/null || ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIPPED: git is missing or $source is not a git checkout"
  exit 77
fi

# The first fenced block of the README, one command line.
command=$(awk '/^```/ { if (inside) exit; inside = 1; next } inside { print }' "$source/README.md")
[[ -n $command && $(wc -l <<<"$command") -eq 1 ]] || fail "the README's first block is not one command line: $command"
[[ $command == *"cmake "* ]] || fail "the README's first block does not build with cmake: $command"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_source "$source" "$work/txtsite"

# A cmake that configures as on a machine without GoogleTest; building and the
# other modes pass through unchanged.
real_cmake=$(command -v cmake)
mkdir "$work/bin"
cat >"$work/bin/cmake" <<EOF
#!/bin/sh
case "\$1" in
  --build|--install|-E|-P|--version) exec "$real_cmake" "\$@" ;;
esac
exec "$real_cmake" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "\$@"
EOF
chmod +x "$work/bin/cmake"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
status=0
(cd "$work/txtsite" && PATH=$work/bin:$PATH bash -e -c "$command") >"$work/log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  tail -40 "$work/log"
  fail "the first command failed with exit status $status"
fi

notes=$(grep -c 'libgtest-dev' "$work/log" || true)
if [[ $notes -ne 1 ]]; then
  cat "$work/log"
  fail "the configure step named libgtest-dev $notes times, not once"
fi
grep 'libgtest-dev' "$work/log" | grep -q -F -- '-DTXTSITE_TESTS=OFF' ||
  fail "the note on the missing GoogleTest does not name -DTXTSITE_TESTS=OFF"
[[ ! -e $work/txtsite/build/tests ]] || fail "the tests were configured although GoogleTest was hidden"

# The site where the README says it is: one page per article and the index.
site=$work/txtsite/build/site
grep -q -F 'build/site/index.htm' "$source/README.md" || fail "the README no longer says where the site is"
[[ -f $site/index.htm ]] || { tail -20 "$work/log"; fail "build/site/index.htm was not written"; }
for article in "$work"/txtsite/examples/*.[Tt][Xx][Tt]; do
  name=$(basename "$article")
  [[ -f $site/${name%%.*}.htm ]] || fail "no page for $name"
done
tail -c 30 "$work/log" | grep -q -F 'Program ukoncen bez chyby...' || fail "the run did not end with its closing line"

# Leaving the tests out on purpose says nothing of GoogleTest.
"$real_cmake" -S "$work/txtsite" -B "$work/no-tests" -DTXTSITE_TESTS=OFF >"$work/no-tests.log" 2>&1 ||
  { cat "$work/no-tests.log"; fail "configuring with -DTXTSITE_TESTS=OFF failed"; }
if grep -q -i 'gtest\|googletest' "$work/no-tests.log"; then
  cat "$work/no-tests.log"
  fail "configuring with -DTXTSITE_TESTS=OFF still speaks of GoogleTest"
fi
echo "ok: $command"
