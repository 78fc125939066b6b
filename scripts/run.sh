#!/usr/bin/env bash
# Builds morvilka if needed and runs it: scripts/run.sh [FINP] FOUT [options].
# Installs the build packages when missing (see deps.sh), configures build/
# once, lets CMake rebuild only what changed, then hands over to the program.
# Works from any folder: it never changes directory, so relative file
# arguments mean what they mean in the caller's folder.
set -euo pipefail

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo_dir/build"

# shellcheck source=scripts/deps.sh
source "$repo_dir/scripts/deps.sh"
deps_ensure build

# Configure until there is a build system; after that the build re-runs CMake
# itself. Build messages go to standard error, keeping the program's output clean.
if [[ ! -f "$build_dir/Makefile" && ! -f "$build_dir/build.ninja" ]]; then
  cmake -B "$build_dir" -S "$repo_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
cmake --build "$build_dir" -j "$(nproc)" --target morvilka >&2

exec "$build_dir/morvilka" "$@"
