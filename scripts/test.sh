#!/usr/bin/env bash
# The whole test suite and the quality gates: scripts/test.sh [--quick].
#
# Stages, in order (each one runs even when an earlier one failed, so a single
# run shows everything that is wrong):
#   build     configure build/ (RelWithDebInfo), build everything, run ctest
#   release   build-release/ as a packager builds it (Release, GCC, Debian's
#             hardening flags), with the
#             benchmarks compiled too so that they keep building; run ctest
#   asan      build-asan/ with AddressSanitizer + UBSan (Debug, clang), run ctest
#   tidy      clang-tidy over src/ with the checks in .clang-tidy
#   cppcheck  cppcheck over src/, suppressions in scripts/cppcheck-suppressions.txt
#   fuzz      build-fuzz/ with libFuzzer, each fuzz_* target for FUZZ_SECONDS
#   package   the Debian package from build-release/, checked with lintian
#   web       the web page built into build-web/site/ (scripts/web.sh), then
#             its tests in headless Chromium and Firefox against build/'s
#             native program
# Every build turns compiler warnings into errors (MORVILKA_WERROR), which a
# plain build leaves off. --quick runs only the first stage. A summary closes the run; the exit status
# is non-zero when any stage failed. Start reading at main at the bottom.
set -euo pipefail

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

# shellcheck source=scripts/deps.sh
source "$repo_dir/scripts/deps.sh"

# Configures a build folder until it has a build system; after that the build
# itself re-runs CMake when a CMake file changes.
configure_once() {
  local build_dir="$1"
  shift
  if [[ ! -f "$build_dir/Makefile" && ! -f "$build_dir/build.ninja" ]]; then
    cmake -B "$build_dir" -S "$repo_dir" -DMORVILKA_WERROR=ON "$@"
  fi
}

# Each test that a stage skipped, one line "TEST: REASON", for the summary.
skipped_file=$(mktemp)
trap 'rm -f "$skipped_file"' EXIT

# The tests ctest skipped in build folder $1, with the reason each gave: the
# line after GoogleTest's "Skipped", or a script's "SKIPPED: " line. Names
# come from ctest's own list ($2, its output); reasons from its log.
ctest_skips() {
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$2" >"$1/skipped-tests"
  awk 'NR == FNR { skipped[$0] = 1; next }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); after = 0; next }
    !(name in skipped) { next }
    after { print name ": " $0; after = 0; next }
    / Skipped$/ { after = 1; next }
    /^SKIPPED: / { reason = $0; sub(/^SKIPPED: /, "", reason); print name ": " reason }' \
    "$1/skipped-tests" "$1/Testing/Temporary/LastTest.log"
}

# A run that found no test at all is a failure, not a pass. Skipped tests
# are listed with their reasons and counted.
run_ctest() {
  local status=0
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$jobs" | tee "$1/ctest-output.log" || status=$?
  ctest_skips "$1" "$1/ctest-output.log" | tee -a "$skipped_file" | sed 's/^/skipped: /'
  return "$status"
}

stage_build() {
  configure_once "$repo_dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$repo_dir/build" -j "$jobs"
  run_ctest "$repo_dir/build"
}

# Release adds -O3, whose deeper inlining lets GCC see (and warn about) code
# that RelWithDebInfo's -O2 does not. The flags are a Debian packager's, with
# all of Debian's hardening (dpkg-buildflags; CMake reads no CPPFLAGS, so the
# preprocessor's go with the compiler's), which the package stage's lintian
# checks for.
stage_release() {
  local CFLAGS="" CXXFLAGS="" CPPFLAGS="" LDFLAGS=""
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh | grep -E '^export (C|CXX|CPP|LD)FLAGS=')"
  configure_once "$repo_dir/build-release" -DCMAKE_BUILD_TYPE=Release -DMORVILKA_BENCH=ON \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS"
  cmake --build "$repo_dir/build-release" -j "$jobs"
  run_ctest "$repo_dir/build-release"
}

# clang rather than g++ here, so that the code is also compiled, with all the
# warnings as errors, by the second compiler.
stage_asan() {
  configure_once "$repo_dir/build-asan" -DCMAKE_BUILD_TYPE=Debug -DMORVILKA_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build "$repo_dir/build-asan" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions="$repo_dir/scripts/lsan-suppressions.txt" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest "$repo_dir/build-asan"
}

# The sources of src/ that a build folder compiles, from its compile_commands.json.
compiled_sources() {
  grep -o '"file": "[^"]*"' "$1/compile_commands.json" | sed -e 's/^"file": "//' -e 's/"$//' |
    grep "^$repo_dir/src/" | sort -u
}

# clang-tidy over the sources named on standard input, one a line, with build
# folder $1's compile commands and any further arguments for clang-tidy.
run_tidy() {
  local build_dir="$1"
  shift
  # clang-tidy also prints "N warnings generated." per file, counting the ones
  # outside src/ that the header filter hid; drop those lines.
  tr '\n' '\0' | xargs -0 -r -n 1 -P "$jobs" clang-tidy -p "$build_dir" --quiet "$@" 2>&1 |
    sed -e '/^[0-9]* warnings\{0,1\} generated\.$/d'
}

# Uses build/'s compile_commands.json, which the build stage wrote; the web
# page's own sources are checked in the web stage.
stage_tidy() {
  if [[ ! -f "$repo_dir/build/compile_commands.json" ]]; then
    echo "tidy: build/compile_commands.json is missing (the build stage did not configure)"
    return 1
  fi
  compiled_sources "$repo_dir/build" | run_tidy "$repo_dir/build"
}

stage_cppcheck() {
  cppcheck --std=c++20 --language=c++ --library=posix -j "$jobs" -q \
    --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
    --suppressions-list="$repo_dir/scripts/cppcheck-suppressions.txt" \
    -I "$repo_dir/src" -D MORVILKA_VERSION='"0"' \
    "$repo_dir/src"
}

# Fuzzing: the targets come from the CMake option MORVILKA_FUZZ, built with
# clang into build-fuzz/fuzz/fuzz_<name>, each with its seed inputs in
# fuzz/corpus/<name>. New inputs found go to build-fuzz/corpus/<name> and
# crashes to build-fuzz/artifacts/, so the committed corpus stays untouched.
# Every target runs even after one has failed.
stage_fuzz() {
  # Debug keeps the asserts; -O1 makes each run several times faster than -O0.
  configure_once "$repo_dir/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DMORVILKA_FUZZ=ON \
    -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1
  cmake --build "$repo_dir/build-fuzz" -j "$jobs"
  local -a targets=()
  mapfile -t targets < <(find "$repo_dir/build-fuzz/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
  if ((${#targets[@]} == 0)); then
    echo "fuzz: MORVILKA_FUZZ built no fuzz_* executable in build-fuzz/fuzz/"
    return 1
  fi
  local target="" name="" found_dir="" seed_dir="" crashed=0
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    found_dir="$repo_dir/build-fuzz/corpus/$name"
    seed_dir="$repo_dir/fuzz/corpus/$name"
    mkdir -p "$found_dir" "$repo_dir/build-fuzz/artifacts"
    echo "fuzz: $name for ${fuzz_seconds}s"
    local -a corpus_dirs=("$found_dir")
    if [[ -d "$seed_dir" ]]; then
      corpus_dirs+=("$seed_dir")
    fi
    if ! "$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
      -artifact_prefix="$repo_dir/build-fuzz/artifacts/$name-" "${corpus_dirs[@]}"; then
      echo "fuzz: $name failed; the input is in build-fuzz/artifacts/"
      crashed=$((crashed + 1))
    fi
  done
  ((crashed == 0))
}

# The package as a packager makes it, from the release build, checked against
# Debian's policy. Any error or warning fails the stage, except the tags below:
#   initial-upload-closes-no-bugs  an upload to Debian's archive would close its
#                                  "intent to package" bug; this package is
#                                  not uploaded there
stage_package() {
  if [[ ! -f "$repo_dir/build-release/CPackConfig.cmake" ]]; then
    echo "package: build-release/ is not configured (the release stage did not run)"
    return 1
  fi
  rm -f "$repo_dir"/build-release/morvilka_*.deb
  (cd "$repo_dir/build-release" && cpack -G DEB)
  local -a packages=()
  mapfile -t packages < <(find "$repo_dir/build-release" -maxdepth 1 -name 'morvilka_*.deb')
  if ((${#packages[@]} != 1)); then
    echo "package: cpack made ${#packages[@]} packages, expected one"
    return 1
  fi
  # Information and pedantic tags are shown too; the package has none.
  lintian --fail-on error,warning --tag-display-limit 0 --display-info --pedantic \
    --suppress-tags initial-upload-closes-no-bugs "${packages[0]}"
}

# clang-tidy over the sources that only the web build compiles, for its
# WebAssembly target. bugprone-dynamic-static-initializers is off there: for
# that target it takes every extern declaration in a header for a definition.
tidy_web_only() {
  comm -13 <(compiled_sources "$repo_dir/build") <(compiled_sources "$repo_dir/build-web") |
    run_tidy "$repo_dir/build-web" --extra-arg=--target=wasm32-unknown-emscripten \
      --extra-arg="--sysroot=$(em-config CACHE)/sysroot" --checks=-bugprone-dynamic-static-initializers
}

# The page's tests (tests/web/) drive Debian's Chromium and Firefox with
# puppeteer-core, installed from the committed lockfile; they compare with
# build/morvilka. Each test has its own time limit (tests/web/support.mjs);
# the whole run has web_tests_limit_s, after which it is stopped with every
# browser it started (timeout signals the whole process group), so a browser
# that hangs ends the stage with a failure that says so.
web_tests_limit_s=${WEB_TESTS_LIMIT_S:-1500}
stage_web() {
  MORVILKA_WERROR=ON "$repo_dir/scripts/web.sh" --no-serve
  tidy_web_only
  (cd "$repo_dir/tests/web" && npm ci --ignore-scripts --no-audit --no-fund)
  local status=0 log="$repo_dir/build-web/node-tests.log"
  MORVILKA_BINARY="$repo_dir/build/morvilka" timeout --kill-after=30 "$web_tests_limit_s" \
    node --test --test-reporter=tap "$repo_dir/tests/web/" | tee "$log" || status=$?
  # TAP marks a skipped test "ok N - NAME # SKIP REASON".
  sed -n 's/^ *ok [0-9]* - \(.*\) # SKIP *\(.*\)$/\1: \2/p' "$log" | tee -a "$skipped_file" | sed 's/^/skipped: /'
  if ((status == 124 || status == 137)); then
    echo "web: the page's tests did not end within $web_tests_limit_s s (a browser that hangs?); stopped them"
  fi
  return "$status"
}

declare -a summary=()
failures=0
passes=0
skipped_total=0

# record STAGE RESULT SECONDS SKIPPED
record() {
  local skipped=""
  (($4 == 0)) || skipped=", $4 tests skipped"
  summary+=("$(printf '%-9s %-8s %5ds%s' "$1" "$2" "$3" "$skipped")")
}

# Runs one stage in a subshell with errexit on (not in an if or ||, which
# would switch errexit off inside it), and records its result and time.
run_stage() {
  local name="$1" started=$SECONDS status=0 skips=0
  : >"$skipped_file"
  echo "=== $name ==="
  set +e
  (
    set -euo pipefail
    "stage_$name"
  )
  status=$?
  set -e
  skips=$(wc -l <"$skipped_file")
  skipped_total=$((skipped_total + skips))
  if ((status == 0)); then
    passes=$((passes + 1))
    record "$name" passed $((SECONDS - started)) "$skips"
  else
    failures=$((failures + 1))
    record "$name" failed $((SECONDS - started)) "$skips"
  fi
}

main() {
  local quick=0
  case "${1:-}" in
    "") ;;
    --quick) quick=1 ;;
    *)
      echo "usage: scripts/test.sh [--quick]" >&2
      exit 2
      ;;
  esac

  if ((quick)); then
    deps_ensure build test
    run_stage build
  else
    deps_ensure build test gates bench deb webtest
    local stage=""
    for stage in build release asan tidy cppcheck fuzz package web; do
      run_stage "$stage"
    done
  fi

  echo "=== summary ==="
  printf '%s\n' "${summary[@]}"
  echo "stages: $passes passed, $failures failed; $skipped_total tests skipped (their reasons are above)"
  ((failures == 0))
}

main "$@"
