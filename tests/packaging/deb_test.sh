#!/usr/bin/env bash
# Builds the Debian package of a build folder into a temporary folder, checks what
# it holds against the source, runs the program from it on the sample articles it
# ships, and has lintian check it: any error or warning fails.
#   deb_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exit 77 (skipped) where the Debian tools are missing, or, once everything else
# has passed, where lintian is.
set -euo pipefail
build=$1 source=$2 version=$3

for tool in dpkg-deb dpkg cpack gzip; do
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
deb=$work/pkg/txtsite_${version}-1_${arch}.deb
if [[ ! -f $deb ]]; then
  ls "$work/pkg"
  fail "no package named $(basename "$deb")"
fi

# The control fields apt shows and sorts by.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == txtsite ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version-1" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<\>@]+\ \<[^\<\>\ ]+@[^\<\>\ ]+\>$ ]] || fail "Maintainer is '$(field Maintainer)', not 'Name <address>'"

# Every path is under /usr and owned by root, or dpkg would scatter or chown files.
listing=$(dpkg-deb -c "$deb")
if grep -v -E '^[-dlrwxs]+ root/root .* \./(usr(/.*)?)?$' <<<"$listing"; then
  fail "entries above lie outside ./usr or are not owned by root"
fi

root=$work/root
doc=$root/usr/share/doc/txtsite
dpkg -x "$deb" "$root"
[[ -x $root/usr/bin/txtsite ]] || fail "usr/bin/txtsite is missing or not executable"
gzip -dc "$root/usr/share/man/man1/txtsite.1.gz" | cmp - "$source/doc/txtsite.1" ||
  fail "the man page is missing or differs from doc/txtsite.1"
cmp "$doc/README.md" "$source/README.md" || fail "the README is missing or differs"
gzip -dc "$doc/changelog.Debian.gz" | head -1 | grep -q -F "txtsite ($version-1) " ||
  fail "changelog.Debian.gz does not open with version $version-1"

# The copyright file carries the licence of LICENSE word for word: in the
# machine-readable format a paragraph continues on lines indented by one blank,
# and a lone "." stands for an empty line.
copyright=$doc/copyright
[[ -f $copyright ]] || fail "usr/share/doc/txtsite/copyright is missing"
head -1 "$copyright" | grep -q -E '^Format: https://www\.debian\.org/doc/packaging-manuals/copyright-format/1\.0/?$' ||
  fail "the copyright file does not declare the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -q -x -F "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder'"
sed -n '/^License: Expat$/,/^$/{/^License:/d;s/^ //;s/^\.$//;p}' "$copyright" >"$work/licence-text"
sed -n '/^Permission /,$p' "$source/LICENSE" >"$work/licence-expected"
diff "$work/licence-expected" "$work/licence-text" || fail "the copyright file's licence text differs from LICENSE"

# The README's links to files of the source hold where it is installed.
while IFS= read -r target; do
  [[ -e $doc/$target ]] || fail "the installed README links to $target, which is not installed beside it"
done < <(grep -o -E '\]\([^)#:]+\)' "$source/README.md" | sed -E 's/^\]\(//; s/\)$//' | sort -u)

# The sample articles and what they name, as the source holds them.
diff -r -x '*.htm' -x OBRAZKY "$source/examples" "$doc/examples" || fail "the installed examples differ from examples/"

# The installed program on a copy of the installed samples (it opens its sources
# exclusively, and a user copies them before publishing them).
cp -a "$doc/examples" "$work/examples"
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

if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian is not installed (everything else passed)"
  exit 77
fi
# lintian complains on standard error when run as root; only its findings count.
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>"$work/lintian.err" || status=$?
if [[ $status -ne 0 ]] || grep -q -E '^[EW]: ' "$work/lintian"; then
  cat "$work/lintian" "$work/lintian.err"
  fail "lintian found errors or warnings (exit status $status)"
fi

echo "ok: $(basename "$deb"), $articles articles, lintian clean"
