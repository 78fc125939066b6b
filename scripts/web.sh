#!/usr/bin/env bash
# Builds the web page and serves it: scripts/web.sh [--no-serve].
# Installs what is missing (see deps.sh, purpose web), configures build-web/
# once with Emscripten, builds the page into build-web/site/ (index.html,
# page.js, morvilka.js, morvilka.wasm: everything the page loads) and then
# serves that folder on http://127.0.0.1:8000/ until stopped (Ctrl+C).
# --no-serve stops after the build.
set -euo pipefail

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo_dir/build-web"
site_dir="$build_dir/site"
address=127.0.0.1
port=8000

serve=1
case "${1:-}" in
  "") ;;
  --no-serve) serve=0 ;;
  *)
    echo "usage: scripts/web.sh [--no-serve]" >&2
    exit 2
    ;;
esac

# shellcheck source=scripts/deps.sh
source "$repo_dir/scripts/deps.sh"
deps_ensure web

# Debian's Emscripten runs its optimizer with the node on PATH; a node that is
# not Debian's finds Debian's JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

if [[ ! -f "$build_dir/Makefile" && ! -f "$build_dir/build.ninja" ]]; then
  emcmake cmake -B "$build_dir" -S "$repo_dir" -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF \
    ${MORVILKA_WERROR:+-DMORVILKA_WERROR=$MORVILKA_WERROR} >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2
echo "web.sh: the page is in $site_dir" >&2

if ((serve)); then
  echo "web.sh: serving it on http://$address:$port/ (Ctrl+C stops)" >&2
  exec python3 -m http.server --bind "$address" --directory "$site_dir" "$port"
fi
