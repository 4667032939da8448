#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The launcher, the AppStream metadata and the manual page as their own validators read
# them; a hint or a warning fails as much as an error, since software centres and lintian
# act on those too.
#   check_desktop_files.sh desktop FILE
#   check_desktop_files.sh metainfo FILE VERSION CHANGELOG
#     (VERSION: the project's, the newest release; CHANGELOG: the package's, whose entries
#     are the releases)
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
    need dpkg-parsechangelog
    # Infos (the home page is plain http) and pedantic notes (the capitals of the id, which
    # names the launcher, the icon and the metadata alike) are no fault; warnings and errors are.
    out="$(appstreamcli validate --pedantic --no-net --no-color "$file" 2>&1)" || {
      echo "$out" >&2
      exit 1
    }
    if grep -E '^[EW]:' <<<"$out" >&2; then exit 1; fi
    # The releases are the package's changelog entries, newest first, and the newest is the
    # project's version.
    releases="$(grep -o '<release version="[^"]*" date="[^"]*"' "$file" |
      sed 's/.*version="\([^"]*\)" date="\([^"]*\)"/\1 \2/')"
    entries="$(dpkg-parsechangelog -l "$4" --all --format rfc822 |
      awk '/^Version:/ { version = $2 } /^Timestamp:/ { print version, $2 }' |
      while read -r version stamp; do echo "$version $(date -u -d "@$stamp" +%F)"; done)"
    if [ "$releases" != "$entries" ]; then
      printf 'the releases in %s:\n%s\nthe entries of %s:\n%s\n' "$file" "$releases" "$4" "$entries" >&2
      exit 1
    fi
    newest="${entries%%$'\n'*}"
    if [ "${newest%% *}" != "$3" ]; then
      echo "the newest entry of $4 is '${newest%% *}', the project's version is $3" >&2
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
