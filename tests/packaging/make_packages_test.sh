#!/usr/bin/env bash
# make-packages, run twice on one commit from two folders at different times, with
# different time zones and umasks: it builds no tests, the zip holds what a Windows
# user needs, and the two runs give the same bytes, every time stamp in the
# packages being the commit's date.
#   make_packages_test.sh SOURCE_DIR
# Exit 77 (skipped) where git or the Debian tools are missing, or the source is no
# git checkout. The zip is checked where the mingw-w64 cross compiler is installed.
set -euo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=copy_source.sh
. "$here/copy_source.sh"

for tool in git dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

fail() { echo "FAIL: $*"; exit 1; }

if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIPPED: $source is not a git checkout"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both copies read the commit date from the source's repository.
GIT_DIR=$(git -C "$source" rev-parse --absolute-git-dir)
export GIT_DIR
unset SOURCE_DATE_EPOCH
commit_time=$(git log -1 --format=%ct)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

build() { # FOLDER TZ UMASK
  copy_source "$source" "$1"
  if ! (cd "$1" && umask "$3" && TZ=$2 ./make-packages >"$1.log" 2>&1); then
    tail -30 "$1.log"
    fail "make-packages failed in $1"
  fi
}
build "$work/one/txtsite" UTC 022
sleep 1
build "$work/second-folder/src" XYZ-13 077

# The packages need the program alone: no test is configured, so no GoogleTest.
[[ ! -e $work/one/txtsite/build-packages/tests ]] || fail "make-packages configured the tests"

packages=(build-packages/txtsite_*.deb)
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  packages+=(build-packages-windows/txtsite-*.zip)
  # The program, its guide with the guide's picture, the licence and the samples,
  # side by side at the top of the zip.
  zip=$(echo "$work"/one/txtsite/build-packages-windows/txtsite-*.zip)
  expected=$(
    printf '%s\n' txtsite.exe README.md LICENSE doc/ doc/sample-site.png examples/
    find "$source/examples" -maxdepth 1 -type f ! -name '*.htm' -printf 'examples/%f\n'
  )
  if ! diff <(sort <<<"$expected") <(cmake -E tar tf "$zip" | sort); then
    fail "the zip holds other members than the ones above ('<' missing, '>' extra)"
  fi
  mkdir -p "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  for file in README.md LICENSE doc/sample-site.png; do
    cmp "$work/zip/$file" "$source/$file" || fail "the zip's $file differs from the source"
  done
else
  echo "note: x86_64-w64-mingw32-g++ is not installed, the zip is not checked"
fi

for pattern in "${packages[@]}"; do
  # shellcheck disable=SC2206  # the pattern names one package in each folder
  one=($work/one/txtsite/$pattern) two=($work/second-folder/src/$pattern)
  [[ -f ${one[0]} && -f ${two[0]} ]] || fail "$pattern was not made in both folders"
  # The program inside must not name the folder it was built in.
  mkdir -p "$work/unpacked/$pattern"
  (cd "$work/unpacked/$pattern" && cmake -E tar xf "${one[0]}")
  if [[ ${one[0]} == *.deb ]]; then
    tar -C "$work/unpacked/$pattern" -xf "$work/unpacked/$pattern"/data.tar.*
  fi
  while IFS= read -r program; do
    if grep -a -q -F "$work/one" "$program"; then
      fail "$program names its build folder"
    fi
  done < <(find "$work/unpacked/$pattern" -type f \( -name txtsite -o -name txtsite.exe \))
  cmp "${one[0]}" "${two[0]}" || fail "$pattern differs between the two builds"
  echo "same: $(basename "${one[0]}") $(sha256sum <"${one[0]}" | cut -d' ' -f1)"
done

# Every member of the Debian package and of its two inner archives bears the
# commit's date, and no compressed file in it records a time.
deb=$(echo "$work"/one/txtsite/build-packages/txtsite_*.deb)
ar_date=$(LC_ALL=C date -u -d "@$commit_time" '+%b %e %H:%M %Y')
tar_date=$(date -u -d "@$commit_time" '+%Y-%m-%d %H:%M:%S')
while IFS= read -r member; do
  [[ $member == *" $ar_date "* ]] || fail "not dated $ar_date: $member"
done < <(LC_ALL=C TZ=UTC ar tv "$deb")
for archive in --ctrl-tarfile --fsys-tarfile; do
  while IFS= read -r member; do
    [[ $member == *" $tar_date "* ]] || fail "not dated $tar_date: $member"
  done < <(dpkg-deb "$archive" "$deb" | TZ=UTC tar -tv --full-time)
done
while IFS= read -r gz; do
  stamp=$(od -An -tu4 -j4 -N4 "$gz" | tr -d ' ')
  [[ $stamp -eq 0 ]] || fail "$gz records the time $stamp"
done < <(find "$work/unpacked" -name '*.gz')
echo "ok: every time stamp is $tar_date UTC"
