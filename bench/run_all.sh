#!/usr/bin/env bash
# Builds the benchmarks and the program (Release, -O2), runs every benchmark
# and prints one table, "figure | measured | floor | ratio | target | met?":
# each figure beside its floor, the least a program must do for the same
# result, where there is one ("none" where the target is a plain limit). It is a report,
# not a test: it exits 0 whatever the figures are, and non-zero only when it
# could not build or run something. Takes a few minutes.
#
#   bench/run_all.sh [BUILD_DIR]        (default: build-bench in the repository)
#
# The figures, in the order of the table:
#   chart_benchmarks.cpp   drawing the chart, one editing step, the PNG save (medians of 15 repetitions)
#   hyperfine              a whole headless session against null_program.cpp
#   window_latency.sh      the window under Xvfb against minimal_window.cpp
#   patterns.sh            --diff and --summary of 1,000 files against read_floor.c
#   /usr/bin/time -v       peak resident memory of sessions
set -euo pipefail

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_dir=$(dirname "$bench_dir")
build_dir=${1:-$repo_dir/build-bench}
repetitions=15

for tool in cmake jq hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run_all.sh: $tool is not installed" >&2; exit 1; }
done

generator=()
if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
echo "Building in $build_dir ..." >&2
cmake -S "$bench_dir" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target morvilka_benchmarks >/dev/null

program="$build_dir/morvilka/morvilka"
null_program="$build_dir/morvilka_null_program"
work_dir=$(mktemp -d)
trap 'rm -rf "$work_dir"' EXIT

rows=()
# add_row FIGURE MEASURED FLOOR RATIO TARGET MET
add_row() { rows+=("$1|$2|$3|$4|$5|$6"); }
# met VALUE LIMIT: "yes" when VALUE <= LIMIT.
met() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "yes" : "NO" }'; }
fmt() { awk -v v="$1" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- In-process benchmarks -------------------------------------------------
echo "Chart, editing and PNG benchmarks ..." >&2
# Quiet unless it fails: the library prints the machine's caches and a note
# that Debian built it without optimisation, which does not touch the code timed.
"$build_dir/morvilka_chart_bench" --benchmark_repetitions=$repetitions --benchmark_report_aggregates_only=true \
  --benchmark_out="$work_dir/chart.json" --benchmark_out_format=json >"$work_dir/chart.log" 2>&1 ||
  { cat "$work_dir/chart.log" >&2; exit 1; }
# Median real time of a benchmark in microseconds, divided by its "keys" counter if it has one.
median_us() {
  jq -r --arg name "$1" '.benchmarks[] | select(.run_name == $name and .aggregate_name == "median")
    | (.real_time * ({"ns": 0.001, "us": 1, "ms": 1000, "s": 1000000}[.time_unit])) / (.keys // 1)' \
    "$work_dir/chart.json"
}
draw_typed_us=$(median_us draw_whole_chart/1)
draw_new_us=$(median_us draw_whole_chart/0)
clear_us=$(median_us clear_screen)
add_row "1. chart drawing, every record typed (worst case)" "$(fmt "$draw_typed_us") us" \
  "$(fmt "$clear_us") us (clearing the screen)" "$(ratio "$draw_typed_us" "$clear_us") x" "<= 50 us" "$(met "$draw_typed_us" 50)"
add_row "1. chart drawing, new file (all codes 0)" "$(fmt "$draw_new_us") us" \
  "$(fmt "$clear_us") us (clearing the screen)" "$(ratio "$draw_new_us" "$clear_us") x" "<= 50 us" "$(met "$draw_new_us" 50)"
fill_border_us=$(median_us full_screen_floodfill/0)
fill_other_us=$(median_us full_screen_floodfill/1)
add_row "floodfill of the whole screen, fill = border colour" "$(fmt "$fill_border_us") us" \
  "$(fmt "$clear_us") us (clearing the screen)" "$(ratio "$fill_border_us" "$clear_us") x" "<< 1000 us" "$(met "$fill_border_us" 1000)"
add_row "floodfill of the whole screen, another fill colour" "$(fmt "$fill_other_us") us" \
  "$(fmt "$clear_us") us (clearing the screen)" "$(ratio "$fill_other_us" "$clear_us") x" "<< 1000 us" "$(met "$fill_other_us" 1000)"
step_digit_us=$(median_us editing_step_digits)
step_mixed_us=$(median_us editing_step_mixed)
add_row "2. editing step, digit key (outline, fill, status)" "$(fmt "$step_digit_us" 2) us" "none" "-" "<= 5 us" "$(met "$step_digit_us" 5)"
add_row "2. editing step, random mix of 0-6 + -" "$(fmt "$step_mixed_us" 2) us" "none" "-" "<= 5 us" "$(met "$step_mixed_us" 5)"
save_typed_ms=$(awk -v v="$(median_us save_png/1)" 'BEGIN { print v / 1000 }')
save_new_ms=$(awk -v v="$(median_us save_png/0)" 'BEGIN { print v / 1000 }')
add_row "4. PNG save of the chart, every record typed" "$(fmt "$save_typed_ms" 2) ms" "none" "-" "<= 2 ms" "$(met "$save_typed_ms" 2)"
add_row "4. PNG save of the chart, new file" "$(fmt "$save_new_ms" 2) ms" "none" "-" "<= 2 ms" "$(met "$save_new_ms" 2)"

# --- A whole headless session as a process ---------------------------------
echo "Whole headless session (hyperfine) ..." >&2
session_dir="$work_dir/session"
mkdir -p "$session_dir" "$work_dir/tmp"
# A failed save would leave its rescue file here, not in the machine's /tmp.
export TMPDIR="$work_dir/tmp"
# 190 digit keys, one for each record, then the keys run out: Esc, save, exit.
# Each run reads BASE.DAT (all zeros) and writes a fresh OUT.DAT, so that it
# saves real changes: one name on a file that exists would be refused, and the
# same name twice with no change writes nothing.
awk 'BEGIN { for (i = 0; i < 190; ++i) printf "%d", (i % 6) + 1 }' >"$session_dir/keys_190"
printf '%0190d' 0 >"$session_dir/BASE.DAT"
hyperfine -N --warmup 30 --runs 300 --export-json "$work_dir/session.json" --prepare "rm -f $session_dir/OUT.DAT" \
  -n null_program "$null_program" \
  -n session "$program --keys=$session_dir/keys_190 $session_dir/BASE.DAT $session_dir/OUT.DAT" >"$work_dir/hyperfine.log" 2>&1 ||
  { cat "$work_dir/hyperfine.log" >&2; exit 1; }
cmp -s "$session_dir/keys_190" "$session_dir/OUT.DAT" ||
  { echo "run_all.sh: the session did not save the keys typed to OUT.DAT" >&2; exit 1; }
null_ms=$(jq -r '.results[] | select(.command == "null_program") | .median * 1000' "$work_dir/session.json")
session_ms=$(jq -r '.results[] | select(.command == "session") | .median * 1000' "$work_dir/session.json")
session_ratio=$(ratio "$session_ms" "$null_ms")
add_row "3. headless session, 190 keys + save of the changes (median)" "$(fmt "$session_ms" 2) ms" \
  "$(fmt "$null_ms" 2) ms (do-nothing program, same flags and libraries)" "$session_ratio x" "<= 1.3 x" \
  "$(met "$session_ratio" 1.3)"

# --- The window --------------------------------------------------------------
window_row() {
  local label=$1 file=$2
  get() { sed -n "s/^$1 //p" "$file"; }
  local first_ratio p50_ratio p99_ratio
  first_ratio=$(ratio "$(get program_first_frame_ms)" "$(get minimal_first_frame_ms)")
  p50_ratio=$(ratio "$(get program_key_p50_ms)" "$(get minimal_part_p50_ms)")
  p99_ratio=$(ratio "$(get program_key_p99_ms)" "$(get minimal_part_p99_ms)")
  add_row "5. $label: first frame from exec" "$(fmt "$(get program_first_frame_ms)") ms" \
    "$(fmt "$(get minimal_first_frame_ms)") ms (minimal window)" "$first_ratio x" "<= 1.1 x" "$(met "$first_ratio" 1.1)"
  add_row "5. $label: key to frame p50" "$(fmt "$(get program_key_p50_ms)" 2) ms" \
    "$(fmt "$(get minimal_part_p50_ms)" 2) ms (minimal: changed part)" "$p50_ratio x" "<= 1.2 x, < 2 ms" \
    "$(met "$p50_ratio" 1.2)$( [[ $(met "$(get program_key_p50_ms)" 1.99) == yes ]] || printf ', NO (ms)')"
  add_row "5. $label: key to frame p99 (max $(fmt "$(get program_key_max_ms)" 2) ms), $(get program_keys) keys" \
    "$(fmt "$(get program_key_p99_ms)" 2) ms" "$(fmt "$(get minimal_part_p99_ms)" 2) ms (minimal: changed part)" \
    "$p99_ratio x" "<= 1.5 x, < 16.7 ms" \
    "$(met "$p99_ratio" 1.5)$( [[ $(met "$(get program_key_p99_ms)" 16.69) == yes ]] || printf ', NO (ms)')"
  add_row "   diagnostic: minimal, full frame p99 (p50)" \
    "$(fmt "$(get minimal_full_p99_ms)" 2) ms ($(fmt "$(get minimal_full_p50_ms)" 2) ms)" "-" "-" "-" "-"
  add_row "   diagnostic: minimal, present only p99 (p50)" \
    "$(fmt "$(get minimal_present_p99_ms)" 2) ms ($(fmt "$(get minimal_present_p50_ms)" 2) ms)" "-" "-" "-" "-"
  local rss_mb
  rss_mb=$(awk -v k="$(get program_rss_kb)" 'BEGIN { print k / 1024 }')
  local minimal_mb
  minimal_mb=$(awk -v k="$(get minimal_rss_kb)" 'BEGIN { print k / 1024 }')
  add_row "6. $label: peak RSS" "$(fmt "$rss_mb") MiB" "$(fmt "$minimal_mb") MiB (minimal window)" \
    "$(ratio "$rss_mb" "$minimal_mb") x" "<= 64 MiB" "$(met "$rss_mb" 64)"
}
if [[ ! -f "$repo_dir/src/window/backend_window.cpp" ]]; then
  add_row "5. window" "not measured: no src/window/backend_window.cpp" "-" "-" "-" "-"
elif ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  add_row "5. window" "not measured: Xvfb or xdotool missing" "-" "-" "-" "-"
else
  # A failed window run costs its rows, not the rest of the table.
  echo "Window under Xvfb, the window's own surface ..." >&2
  if "$bench_dir/window_latency.sh" "$build_dir" 5 300 >"$work_dir/window_default"; then
    window_row "window at zoom 2" "$work_dir/window_default"
  else
    add_row "5. window" "not measured: window_latency.sh failed (see above)" "-" "-" "-" "-"
  fi
  echo "Window under Xvfb, the surface sent through SDL's OpenGL renderer ..." >&2
  if SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1 \
    "$bench_dir/window_latency.sh" "$build_dir" 5 300 >"$work_dir/window_opengl"; then
    window_row "window, through OpenGL (for comparison)" "$work_dir/window_opengl"
  else
    add_row "5. window (OpenGL)" "not measured: window_latency.sh failed (see above)" "-" "-" "-" "-"
  fi
fi

# --- --diff and --summary over a folder of files ------------------------------------
echo "--diff and --summary of 1,000 files ..." >&2
"$bench_dir/patterns.sh" "$program" "$build_dir/morvilka_read_floor" 1000 >"$work_dir/patterns"
pattern_figure() { sed -n "s/^$1 //p" "$work_dir/patterns"; }
for run in diff summary; do
  run_ms=$(pattern_figure "${run}_ms")
  floor_ms=$(pattern_figure "${run}_floor_ms")
  run_ratio=$(ratio "$run_ms" "$floor_ms")
  add_row "7. --$run per file" "$(fmt "$run_ms" 2) ms" "$(fmt "$floor_ms" 2) ms (C program that only reads the files)" \
    "$run_ratio x" "<= 1.5 x" "$(met "$run_ratio" 1.5)"
done

# --- Memory of headless sessions ----------------------------------------------
echo "Peak memory of headless sessions ..." >&2
peak_rss_kb() {   # peak_rss_kb RUNS COMMAND...: median over RUNS runs, each to a fresh OUT.DAT
  local runs=$1
  shift
  for _ in $(seq "$runs"); do
    rm -f "$session_dir/OUT.DAT"
    /usr/bin/time -f %M -o "$work_dir/rss" "$@" >/dev/null ||
      { echo "run_all.sh: $* failed" >&2; exit 1; }
    cat "$work_dir/rss"
  done | median
}
null_rss_kb=$(peak_rss_kb 7 "$null_program")
headless_rss_kb=$(peak_rss_kb 7 "$program" --keys="$session_dir/keys_190" "$session_dir/BASE.DAT" "$session_dir/OUT.DAT")
# A fixed pseudo-random mix of 0..6, + and -.
awk 'BEGIN { srand(7); s = "0123456+-"; for (i = 0; i < 1000000; ++i) printf "%s", substr(s, int(rand() * 9) + 1, 1) }' \
  >"$session_dir/keys_1m"
head -c 1000 "$session_dir/keys_1m" >"$session_dir/keys_1k"
rss_1k_kb=$(peak_rss_kb 7 "$program" --keys="$session_dir/keys_1k" "$session_dir/BASE.DAT" "$session_dir/OUT.DAT")
rss_1m_kb=$(peak_rss_kb 7 "$program" --keys="$session_dir/keys_1m" "$session_dir/BASE.DAT" "$session_dir/OUT.DAT")
headless_mb=$(awk -v k="$headless_rss_kb" 'BEGIN { print k / 1024 }')
null_mb=$(awk -v k="$null_rss_kb" 'BEGIN { print k / 1024 }')
growth_kb=$(awk -v a="$rss_1m_kb" -v b="$rss_1k_kb" 'BEGIN { print a - b }')
add_row "6. headless session peak RSS" "$(fmt "$headless_mb" 2) MiB" "$(fmt "$null_mb" 2) MiB (do-nothing program)" \
  "$(ratio "$headless_mb" "$null_mb") x" "<= 8 MiB" "$(met "$headless_mb" 8)"
# Peak RSS differs by up to about 300 KiB from run to run of the same session;
# a leak of one byte per key would add 977 KiB over a million keys.
add_row "6. peak RSS, 1,000,000 keys minus 1,000 keys (medians of 7)" "$growth_kb KiB" \
  "$rss_1k_kb KiB (the 1,000 keys)" "$(ratio "$rss_1m_kb" "$rss_1k_kb") x" "no growth (<= 256 KiB)" "$(met "$growth_kb" 256)"
if compgen -G "$TMPDIR/morvilka-rescue-*" >/dev/null; then
  echo "run_all.sh: a session left a rescue file: its save failed, so its figures are not a save's" >&2
  exit 1
fi

# --- The table -------------------------------------------------------------------
{
  echo "figure|measured|floor|ratio|target|met?"
  echo "---|---|---|---|---|---"
  printf '%s\n' "${rows[@]}"
} | awk -F'|' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; n = length($i); if (n > width[i]) width[i] = n } lines = NR }
  END {
    for (r = 1; r <= lines; ++r) {
      line = ""
      for (i = 1; i <= 6; ++i) {
        text = cell[r, i]
        if (text == "---") { text = ""; while (length(text) < width[i]) text = text "-" }
        line = line sprintf("%-" width[i] "s", text) (i < 6 ? " | " : "")
      }
      print line
    }
  }'
echo
echo "Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1); load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
