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
    # A source line of apt's, and the host names of Debian's and Ubuntu's archives and their
    # mirrors, of personal package archives and of the language registries. Written as
    # patterns, so that this file names none of them itself.
    patterns=(
      '\bdeb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?[a-z+]+://'
      '\b(deb|ftp[a-z0-9.-]*|security|snapshot|archive|httpredir|incoming|cdn[a-z0-9-]*)\.debian\.(org|net)'
      '\b([a-z0-9-]+\.)?(archive|security|ports|old-releases)\.ubuntu\.com'
      '\bppa\.launchpad(content)?\.net'
      '\bmirrors?[0-9]*\.[a-z0-9-]+\.[a-z]{2,}'
      '\b(pypi\.org|files\.pythonhosted\.org|registry\.(npmjs|yarnpkg)\.(org|com)|crates\.io)'
      '\b(proxy\.golang\.org|rubygems\.org|repo1?\.maven(\.apache)?\.org|index\.docker\.io)'
      '\b(registry-1\.docker\.io|ghcr\.io|quay\.io|download\.qt\.io)'
    )
    args=()
    for p in "${patterns[@]}"; do args+=(-e "$p"); done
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
