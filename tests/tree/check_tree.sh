#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What every file of the repository must (not) hold: the files git tracks, and new ones it
# does not ignore.
#   check_tree.sh spdx ROOT        every source file, script and CMake file names its
#                                  licence in an SPDX line at its top
#   check_tree.sh addresses ROOT   no package archive, mirror or registry is named: apt's
#                                  own configuration decides where packages come from
# Outside a git work tree (an unpacked source package) there is no list: skipped.
set -euo pipefail

kind="$1"
cd "$2"
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "not a git work tree: skipped"; exit 77; }

case "$kind" in
  spdx)
    bad=()
    while IFS= read -r -d '' file; do
      [ -f "$file" ] || continue  # deleted but not yet committed
      case "$file" in
        *.cpp | *.h | *.c | *.py | *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | \
          *.qss | *.qrc | *.desktop | *.xml | *.1 | *.supp | debian/rules) ;;
        *) head -c 2 "$file" | grep -q '^#!' || continue ;;  # a script by its first line
      esac
      head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || bad+=("$file")
    done < <(git ls-files -z --cached --others --exclude-standard)
    if [ ${#bad[@]} -gt 0 ]; then
      printf 'no SPDX-License-Identifier: GPL-3.0-or-later line at the top of %s\n' "${bad[@]}" >&2
      exit 1
    fi
    ;;
  addresses)
    # The hosts this machine's own tools fetch packages from (apt's sources, npm's and pip's
    # registries), read from their configuration so that this file names none of them; and
    # the shapes any such address takes: a source line of apt's, a mirror's host name.
    hosts=()
    while IFS= read -r uri; do
      host="${uri#*://}"
      host="${host%%[/:]*}"
      [ -n "$host" ] && hosts+=("$host")
    done < <(cat /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null |
      grep -o -E '[a-z+]+://[^[:space:]]+' || true
      command -v npm >/dev/null && npm config get registry 2>/dev/null
      python3 -c 'from pip._internal.models.index import PyPI as p
print(p.url); print("https://" + p.file_storage_domain)' 2>/dev/null || true)
    args=(
      -e '\bdeb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?[a-z+]+://'
      -e '\bmirrors?[0-9]*\.[a-z0-9-]+\.[a-z]{2,}'
    )
    for h in $(printf '%s\n' "${hosts[@]}" | sort -u); do
      args+=(-e "\\b${h//./\\.}\\b")
    done
    if git grep --untracked -n -I -i -E "${args[@]}" >&2; then
      echo "the lines above name a package archive, mirror or registry" >&2
      exit 1
    fi
    ;;
  *)
    echo "unknown kind $kind" >&2
    exit 2
    ;;
esac
echo "ok: $kind"
