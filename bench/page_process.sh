#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole read of the benchmarks' 2 MiB page by the helper process (decode, parse, three
# readers, the answer written) against gumbo's bare parse of the same page as a process: one
# that frees the tree, as a program that uses gumbo does, and one that leaves it to the end of
# the process, as the helper does.
#   bench/page_process.sh BUILD_DIR [RUNS]
set -euo pipefail
bin="$(cd "$1" && pwd)/bin"
runs="${2:-20}"
page="$(mktemp)"
trap 'rm -f "$page"' EXIT
"$bin/varnel-bench-page-process" write "$page"

root="$(cd "$(dirname "$0")/.." && pwd)"
read -r bare kept helper < <(python3 "$root/bench/median_ms.py" "$runs" --stdin "$page" \
  -- "$bin/varnel-bench-page-process" parse "$page" \
  -- "$bin/varnel-bench-page-process" parse-and-exit "$page" \
  -- "$bin/varnel-fetch" --stdin http://127.0.0.1/table_renew/index.php)
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
echo "page $(stat -c %s "$page") bytes, $runs runs (medians)"
echo "the helper's whole read: $helper ms; gumbo's bare parse: $bare ms (ratio $(ratio "$helper" "$bare"))," \
  "with the tree left to the exit: $kept ms (ratio $(ratio "$helper" "$kept")); goal <= 1.3"
