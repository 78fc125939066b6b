#!/usr/bin/env bash
# The web page's figures (bench/web_page.mjs) in headless Chromium beside
# their floors (bench/web_floor.html): builds the page (scripts/web.sh
# --no-serve), installs the browser tests' npm packages, then prints
# "figure | measured | floor | ratio | target | met?", and the first and
# repeat visits beside their floors (bench/web_visits.mjs). A report, not a
# test: it exits 0 whatever the figures are.
set -euo pipefail

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/deps.sh
source "$repo_dir/scripts/deps.sh"
deps_ensure webtest
"$repo_dir/scripts/web.sh" --no-serve
(cd "$repo_dir/tests/web" && npm ci --ignore-scripts --no-audit --no-fund >&2)
node "$repo_dir/bench/web_page.mjs"
exec node "$repo_dir/bench/web_visits.mjs"
