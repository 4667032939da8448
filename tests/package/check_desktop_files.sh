#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher, the AppStream metadata and the manual page as their own validators read
# them; a hint or a warning fails as much as an error, since software centres and lintian
# act on those too.
#   check_desktop_files.sh desktop FILE
#   check_desktop_files.sh metainfo FILE VERSION   (VERSION: the newest release it must name)
#   check_desktop_files.sh manpage FILE
set -euo pipefail

kind="$1"
file="$2"

need() {
  command -v "$1" >/dev/null || { echo "$1 is not installed: skipped"; exit 77; }
}
# Runs a validator; its exit status and every line it prints count.
quiet() {
  local out status=0
  out="$("$@" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    echo "$*:" >&2
    echo "$out" >&2
    exit 1
  fi
}

case "$kind" in
  desktop)
    need desktop-file-validate
    quiet desktop-file-validate "$file"
    ;;
  metainfo)
    need appstreamcli
    # Infos (the home page is plain http) are no fault; warnings and errors are.
    appstreamcli validate --no-net --no-color "$file"
    newest="$(grep -o '<release version="[^"]*"' "$file" | head -n1 | cut -d'"' -f2)"
    if [ "$newest" != "$3" ]; then
      echo "the newest release in $file is '$newest', the project's version is $3" >&2
      exit 1
    fi
    ;;
  manpage)
    need man
    # What lintian runs: troff's warnings on stderr, the typeset page thrown away.
    quiet sh -c 'LC_ALL=C.UTF-8 MANROFFSEQ="" MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null' sh "$file"
    ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2
    ;;
esac
echo "ok: $file"
