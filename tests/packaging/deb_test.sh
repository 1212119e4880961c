#!/usr/bin/env bash
# Builds the Debian package of a build folder into a temporary folder, unpacks it
# into a temporary root and runs the program from there on the sample articles.
#   deb_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exit 77 (skipped) where the Debian tools are missing.
set -euo pipefail
build=$1 source=$2 version=$3

for tool in dpkg-deb dpkg cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed"
    exit 77
  fi
done

fail() { echo "FAIL: $*"; exit 1; }

[[ -f $build/CPackConfig.cmake ]] || fail "$build/CPackConfig.cmake is missing: is cmake/packaging.cmake included?"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi

arch=$(dpkg --print-architecture)
deb=$work/pkg/txtsite_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
  ls "$work/pkg"
  fail "no package named $(basename "$deb")"
fi

# The control fields apt shows and sorts by.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == txtsite ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Description) ]] || fail "Description is empty"

# Every path is under /usr and owned by root, or dpkg would scatter or chown files.
listing=$(dpkg-deb -c "$deb")
if grep -v -E '^[-dlrwxs]+ root/root .* \./(usr(/.*)?)?$' <<<"$listing"; then
  fail "entries above lie outside ./usr or are not owned by root"
fi

root=$work/root
dpkg -x "$deb" "$root"
[[ -x $root/usr/bin/txtsite ]] || fail "usr/bin/txtsite is missing or not executable"
cmp "$root/usr/share/man/man1/txtsite.1" "$source/doc/txtsite.1" || fail "the man page is missing or differs from doc/txtsite.1"
cmp "$root/usr/share/doc/txtsite/README.md" "$source/README.md" || fail "the README is missing or differs"

# The installed program on a copy of the samples (it opens its sources exclusively).
cp -a "$source/examples" "$work/examples"
status=0
(cd "$work" && "$root/usr/bin/txtsite" examples site >"$work/stdout" 2>"$work/stderr") || status=$?
[[ $status -eq 0 ]] || { cat "$work/stdout"; fail "exit status $status"; }
[[ ! -s $work/stderr ]] || { cat "$work/stderr"; fail "standard error is not empty"; }
[[ $(tail -c 30 "$work/stdout") == $'Program ukoncen bez chyby...\r' ]] || { cat -A "$work/stdout"; fail "no closing line"; }
[[ -f $work/site/index.htm ]] || fail "site/index.htm was not written"

# One index line per article.
articles=$(find "$work/examples" -maxdepth 1 -type f -iname '*.txt' | wc -l)
links=$(grep -c 'target="_self">' "$work/site/index.htm" || true)
[[ $articles -gt 0 && $links -eq $articles ]] || fail "$articles articles but $links index lines"

# Every picture and attachment a page names is there under the name the page uses.
missing=0
while IFS= read -r ref; do
  if [[ ! -f $work/site/${ref//\\//} ]]; then
    echo "missing: $ref"
    missing=1
  fi
done < <(grep -h -o -E 'src="obrazky/[^"]*"|href="Obrazky\\[^"]*"' "$work"/site/*.htm | sed -E 's/^(src|href)="//; s/"$//')
[[ $missing -eq 0 ]] || fail "pages name files that the site does not hold"

echo "ok: $(basename "$deb"), $articles articles"
