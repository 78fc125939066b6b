#!/usr/bin/env bash
# The Debian packages morvilka needs, by purpose, and the one way the scripts
# install them. Start reading at deps_packages (the lists), then deps_ensure.
#
# Sourced by run.sh and test.sh; also usable by hand:
#   scripts/deps.sh build test      install what those purposes need, if missing
#   scripts/deps.sh --list gates    print the package names only
#
# Purposes:
#   build  compile the program (the tests' CMake files need GoogleTest too;
#          librsvg and cairo for the PDF module; nlohmann-json for the
#          sidecar; groff renders --help's text from the manual page)
#   test   run the test suite, which builds the program first: a virtual X
#          server, real key and pointer events, the window properties (xprop,
#          xwininfo), a window manager and a window capture (ImageMagick's
#          import) for the window test; python3 and the installed console font for the test that checks the committed
#          font table against its generator; acl and attr for the saving
#          tests' ACLs and extended attributes, strace for their injected
#          read errors; rsvg-convert, xmllint and poppler's pdfinfo,
#          pdffonts, pdftoppm and pdftotext for the figure tests, and the
#          DejaVu fonts the figures name; xdg-user-dir for the launch from
#          the menus, which makes its new pattern in the documents folder
#   gates  clang for the sanitizer and fuzz builds, clang-tidy, cppcheck (on
#          a build's compile commands)
#   bench  the benchmarks in bench/, which build the program: Google
#          Benchmark, hyperfine, jq, GNU time, Xvfb and xdotool
#   font   regenerate the committed console font table (tools/); not a build need
#   deb    make the Debian package from a build with cpack (dpkg-shlibdeps
#          finds its dependencies) and check it against Debian's policy with
#          lintian
#   web    build and serve the web page (scripts/web.sh): Emscripten with the
#          CMake and make that emcmake drives, Node.js for its optimizer,
#          python3 for the local web server, esbuild to minify the runtime's glue
#   webtest  the page's tests in real browsers against the native program:
#          what web and build need, npm for the tests' packages, Chromium and
#          Firefox, driven headless

# Prints the packages for each purpose, one a line. A purpose that builds or
# runs what another purpose makes names that purpose's packages too, so that
# each list alone is enough on a bare system.
deps_packages() {
  local purpose=""
  for purpose in "$@"; do
    case "$purpose" in
      build) printf '%s\n' cmake g++ make pkg-config libsdl2-dev libpng-dev libcsv-dev nlohmann-json3-dev librsvg2-dev libcairo2-dev libgtest-dev groff-base ;;
      test) deps_packages build && printf '%s\n' xvfb xauth xdotool x11-utils openbox imagemagick python3 console-setup-linux groff-base time acl attr strace libglib2.0-bin desktop-file-utils xdg-user-dirs librsvg2-bin libxml2-utils poppler-utils fonts-dejavu-core ;;
      gates) deps_packages build && printf '%s\n' clang clang-tidy cppcheck libclang-rt-14-dev ;;
      bench) deps_packages build && printf '%s\n' libbenchmark-dev hyperfine jq time xvfb xdotool ;;
      font) printf '%s\n' python3 console-setup-linux ;;
      deb) deps_packages build && printf '%s\n' dpkg-dev lintian ;;
      web) printf '%s\n' emscripten cmake make nodejs python3 esbuild nlohmann-json3-dev ;;
      webtest) deps_packages web build && printf '%s\n' npm chromium firefox-esr ;;
      *)
        echo "deps.sh: unknown purpose '$purpose' (build, test, gates, bench, font, deb, web, webtest)" >&2
        return 2
        ;;
    esac
  done
}

# Prints, one a line, the given packages that dpkg does not report as installed.
deps_missing() {
  local package="" status=""
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
      echo "$package"
    fi
  done
}

# Installs whichever of the given packages are missing: as root with apt-get,
# else with sudo when it needs no password; otherwise prints the command that
# would install them (with sudo where there is one, else to be run as root)
# and fails. Never prompts, never reads standard input.
deps_install_missing() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "deps.sh: not a Debian-based system; make sure these are installed: $*" >&2
    return 0
  fi
  local -a missing=()
  mapfile -t missing < <(deps_missing "$@")
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  local -a as_root=()
  if ((EUID != 0)); then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      as_root=(sudo -n)
    else
      local install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
      if command -v sudo >/dev/null 2>&1; then
        echo "deps.sh: missing packages; run: sudo sh -c '$install'" >&2
      else
        echo "deps.sh: missing packages; as root: $install" >&2
      fi
      return 1
    fi
  fi
  echo "deps.sh: installing ${missing[*]}" >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >&2
}

# Installs what the given purposes need, if anything is missing.
deps_ensure() {
  local list=""
  list=$(deps_packages "$@") || return 2
  [[ -n "$list" ]] || return 0
  local -a packages=()
  # A package that two purposes share is named once.
  mapfile -t packages < <(awk '!seen[$0]++' <<<"$list")
  deps_install_missing "${packages[@]}"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  if (($# == 0)); then
    echo "usage: scripts/deps.sh [--list] build|test|gates|bench|font|deb|web|webtest ..." >&2
    exit 2
  elif [[ "$1" == "--list" ]]; then
    shift
    deps_packages "$@"
  else
    deps_ensure "$@"
  fi
fi
