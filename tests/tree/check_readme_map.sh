#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's map of the code names files and functions that exist. In its sections "Where a
# refresh travels" and "Changing one part" every code span `path: name, name...` must name a
# file of the tree that holds each name as a whole word, and every code span that is a path
# (`src/app/tfm_main.cpp`, `tests/infra/*_posix_test.cpp`) must match a file; a qualified
# name in the drawing (Class::function) must be one of the names of the steps below it.
#   check_readme_map.sh ROOT [README]   README defaults to ROOT/README.md
#   check_readme_map.sh --self-test ROOT
#                                       a wrong name, a wrong file and a lost section, each
#                                       put into a copy of the README, must make the check fail
set -euo pipefail

sections=("Where a refresh travels" "Changing one part")
# Where a path of the tree starts: a span that starts otherwise is a name, a file of the
# program's own (TL77.tls) or a command.
path_start='^(src|tests|scripts|bench|cmake|debian|share|fuzz|tools|docs)/'

# section_lines README TITLE: the lines of the section under "## TITLE", fences included.
section_lines() {
  awk -v title="## $2" '
    $0 == title { on = 1; found = 1; next }
    on && /^## / { exit }
    on { print }
    END { if (!found) exit 1 }' "$1"
}

check() {
  local root="$1" readme="$2" title text span path names name drawn listed=" " bad=0
  for title in "${sections[@]}"; do
    if ! text="$(section_lines "$readme" "$title")"; then
      echo "README: no section \"## $title\"" >&2
      bad=1
      continue
    fi
    # The code spans of the prose (a span may wrap onto the next line), then the drawing's.
    local spans=()
    mapfile -t spans < <(awk '/^```/ { fence = !fence; next } !fence' <<<"$text" |
      tr '\n' ' ' | grep -o '`[^`]*`' | tr -d '`' || true)
    local entries=0
    for span in "${spans[@]}"; do
      span="$(sed -E 's/[[:space:]]+/ /g; s/^ //; s/ $//' <<<"$span")"
      if [[ "$span" =~ ^([^:\ ]+):\ (.+)$ ]]; then
        path="${BASH_REMATCH[1]}"
        names="${BASH_REMATCH[2]}"
        [[ "$path" =~ $path_start ]] || continue
      elif [[ "$span" =~ $path_start && "$span" != *" "* ]]; then
        path="$span"
        names=""
      else
        continue
      fi
      entries=$((entries + 1))
      # A pattern (tests/infra/*_posix_test.cpp) stands for the files it matches.
      local matches=()
      mapfile -t matches < <(cd "$root" && compgen -G "$path" || true)
      if [ ${#matches[@]} -eq 0 ]; then
        echo "README, \"$title\": no file $path" >&2
        bad=1
        continue
      fi
      [ -n "$names" ] || continue
      IFS=',' read -r -a list <<<"$names"
      for name in "${list[@]}"; do
        name="${name# }"
        name="${name% }"
        listed+="$name "
        if ! grep -qwF -- "$name" "$root/$path"; then
          echo "README, \"$title\": $path holds no $name" >&2
          bad=1
        fi
      done
    done
    if [ "$entries" -eq 0 ]; then
      echo "README, \"$title\": names no file" >&2
      bad=1
    fi
  done
  # The drawing names the steps' functions; a qualified one must be among them.
  text="$(section_lines "$readme" "${sections[0]}" || true)"
  while read -r drawn; do
    [ -n "$drawn" ] || continue
    if [[ "$listed" != *" $drawn "* ]]; then
      echo "README, \"${sections[0]}\": the drawing's $drawn is in no step below it" >&2
      bad=1
    fi
  done < <(awk '/^```/ { fence = !fence; next } fence' <<<"$text" |
    grep -oE '[A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*' | sort -u || true)
  return "$bad"
}

# Each change to a copy of the README must fail the check, with a line that names it.
self_test() {
  local root="$1" work entry path name content failed=0
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' RETURN
  content="$(cat "$root/README.md")"
  entry="$(section_lines "$root/README.md" "${sections[0]}" | grep -oE "\`${path_start#^}[^\`:]+: [^\`,]+" |
    head -n1 | tr -d '`')"
  [ -n "$entry" ] || { echo "self-test: the README's map names nothing" >&2; return 1; }
  path="${entry%%: *}"
  name="${entry#*: }"
  local mutants=("${path}: ${name}Gone" "${path%/*}/gone_${path##*/}: ${name}")
  local expected=("holds no ${name}Gone" "no file ${path%/*}/gone_${path##*/}")
  local i output
  for i in "${!mutants[@]}"; do
    printf '%s\n' "${content/"$entry"/"${mutants[$i]}"}" >"$work/README.md"
    if output="$(check "$root" "$work/README.md" 2>&1)"; then
      echo "self-test: the check passed with \`${mutants[$i]}\`" >&2
      failed=1
    elif [[ "$output" != *"${expected[$i]}"* ]]; then
      echo "self-test: for \`${mutants[$i]}\` the check said: $output" >&2
      failed=1
    fi
  done
  printf '%s\n' "${content/"## ${sections[1]}"/"## Changing a part"}" >"$work/README.md"
  if output="$(check "$root" "$work/README.md" 2>&1)" ||
    [[ "$output" != *"no section \"## ${sections[1]}\""* ]]; then
    echo "self-test: a lost section went unnoticed: $output" >&2
    failed=1
  fi
  return "$failed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test "$2"
else
  check "$1" "${2:-$1/README.md}"
fi
