# Sourced by the packaging checks that build from a clean tree.
# copy_source SOURCE_DIR DEST: copies the files git tracks or would track (edits
# not yet committed included, build folders and other ignored files left out).
copy_source() {
  mkdir -p "$2"
  git -C "$1" ls-files -z --cached --others --exclude-standard |
    (cd "$1" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
    tar -C "$1" --null -T - -cf - | tar -C "$2" -xf -
}
