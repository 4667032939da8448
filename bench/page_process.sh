#!/usr/bin/env bash
# The whole read of the benchmarks' 2 MiB page by the helper process (decode, parse, three
# readers, the answer written) against gumbo's bare parse of the same page as a process.
#   bench/page_process.sh BUILD_DIR [RUNS]
set -euo pipefail
bin="$(cd "$1" && pwd)/bin"
runs="${2:-20}"
page="$(mktemp)"
trap 'rm -f "$page"' EXIT
"$bin/varnel-bench-page-process" write "$page"

root="$(cd "$(dirname "$0")/.." && pwd)"
time_ms() {  # time_ms COMMAND...: median wall time of RUNS runs, stdin the page
  python3 "$root/bench/median_ms.py" "$runs" --stdin "$page" -- "$@"
}
bare=$(time_ms "$bin/varnel-bench-page-process" parse "$page")
helper=$(time_ms "$bin/varnel-fetch" --stdin http://127.0.0.1/table_renew/index.php)
echo "page $(stat -c %s "$page") bytes, $runs runs (medians)"
echo "gumbo's bare parse: $bare ms; the helper's whole read: $helper ms; ratio $(awk "BEGIN {printf \"%.2f\", $helper / $bare}") (goal <= 1.3)"
