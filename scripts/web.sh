#!/usr/bin/env bash
# Builds the web page and serves it: scripts/web.sh [--no-serve | --port=N].
# Installs what is missing (see deps.sh, purpose web), configures build-web/
# once with Emscripten, builds the page into build-web/site/ (index.html,
# page.js, morvilka.js, morvilka.wasm, sw.js, the manifest and the icons:
# everything the page loads) and then serves that folder on
# http://127.0.0.1:8000/ (or port N; 0 for a free port the system gives,
# named in the line that says where it serves) until stopped (Ctrl+C); a
# port that is taken is said in one line. --no-serve stops after the build.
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
  --port=*)
    port=${1#--port=}
    if [[ ! "$port" =~ ^[0-9]{1,5}$ ]] || ((10#$port > 65535)); then
      echo "web.sh: --port wants a port number from 1 to 65535, or 0 for a free one, not '$port'" >&2
      exit 2
    fi
    port=$((10#$port))
    ;;
  *)
    echo "usage: scripts/web.sh [--no-serve | --port=N]" >&2
    exit 2
    ;;
esac

# shellcheck source=scripts/deps.sh
source "$repo_dir/scripts/deps.sh"
deps_ensure web

# Debian's Emscripten runs its optimizer with the node on PATH; a node that is
# not Debian's finds Debian's JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# Release, not MinSizeRel: at -Os the standard library fills a vector a byte
# at a time, 2 ms for the screen's 307200 pixels, for a file 12% smaller.
if [[ ! -f "$build_dir/Makefile" && ! -f "$build_dir/build.ninja" ]]; then
  emcmake cmake -B "$build_dir" -S "$repo_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    ${MORVILKA_WERROR:+-DMORVILKA_WERROR=$MORVILKA_WERROR} >&2
fi
cmake --build "$build_dir" -j "$(nproc)" >&2
echo "web.sh: the page is in $site_dir" >&2

if ((serve)); then
  # Python's own server, with the page's file types, and one line, not a
  # traceback, for a port it cannot have.
  exec python3 - "$address" "$port" "$site_dir" <<'PY'
import functools
import http.server
import sys

address, port, site_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3]


class PageFiles(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}


try:
    server = http.server.ThreadingHTTPServer((address, port), functools.partial(PageFiles, directory=site_dir))
except OSError as error:
    print(f"web.sh: cannot serve on {address}:{port}: {error.strerror}; choose another port with --port=N",
          file=sys.stderr)
    sys.exit(1)
print(f"web.sh: serving it on http://{address}:{server.server_address[1]}/ (Ctrl+C stops)", file=sys.stderr,
      flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
fi
