#!/bin/sh
# Makes the Czech UTF-8 locale that the Czech cases run Wine in (Wine takes the
# ANSI code page, 1250, from the language and country) in the folder given, from
# the sources glibc ships, where the machine has not installed it itself.
set -eu
folder=$1
mkdir -p "$folder"
if locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
  exit 0
fi
if [ ! -d "$folder/cs_CZ.UTF-8" ]; then
  localedef -i cs_CZ -f UTF-8 "$folder/cs_CZ.UTF-8"
fi
