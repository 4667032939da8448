#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One check of a 150-row release page served on 127.0.0.1: varnel-dump-page (which runs the
# helper) against urlwatch, a generic page-change checker, on the same address.
#   bench/page_check.sh BUILD_DIR [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "$1" && pwd)/bin"
runs="${2:-20}"
command -v urlwatch >/dev/null || { echo "urlwatch is not installed (apt-get install urlwatch)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
source "$root/tests/e2e/xsession.sh"
work="$(mktemp -d)"
trap 'session_cleanup; rm -rf "$work"' EXIT

python3 "$root/bench/grown_page.py" "$work/page.html"
serve_page "$work/page.html" "$work/server.log"
url="$page_url"

printf 'name: release page\nurl: "%s"\n' "$url" >"$work/urls.yaml"
urlwatch_check=(env HOME="$work" urlwatch --urls "$work/urls.yaml" --config "$work/urlwatch.yaml"
  --cache "$work/cache.db")
"${urlwatch_check[@]}" >/dev/null 2>&1  # the first run writes its configuration and cache
# In the scratch folder: the tool logs a failed read to log.log in its current folder.
{
  read -r dump watch
  read -r dump_kib watch_kib
} < <(python3 "$root/bench/median_ms.py" "$runs" --cwd "$work" --peak \
  -- "$bin/varnel-dump-page" "$url" -- "${urlwatch_check[@]}")
ratio() { awk "BEGIN {printf \"%.3f\", $1 / $2}"; }
echo "150-row page, $runs runs (medians): varnel-dump-page $dump ms, urlwatch $watch ms;" \
  "ratio $(ratio "$dump" "$watch") (goal <= 0.12)"
echo "peak resident memory: varnel-dump-page $dump_kib KiB, urlwatch $watch_kib KiB;" \
  "ratio $(ratio "$dump_kib" "$watch_kib") (goal <= 0.3)"
