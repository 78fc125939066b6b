#!/usr/bin/env bash
# The window figures under Xvfb: start-up to the first frame, key to frame,
# and peak memory, of the real program driven by real key events (xdotool),
# beside the same figures of bench/minimal_window.cpp, the least an SDL2
# program can do. Run by bench/run_all.sh; on its own:
#
#   bench/window_latency.sh BUILD_DIR [SESSIONS] [KEYS]
#
# BUILD_DIR holds morvilka/morvilka (or morvilka) and morvilka_minimal_window.
# Each of SESSIONS runs (default 5) starts Xvfb's window afresh: the program
# gets KEYS keys (default 300, digits and + and -) typed 15 ms apart, then Esc; the minimal program
# waits as long before each changed part it times.
# Both draw into the window's own surface (X11 shared memory), as the program
# does by default; set SDL_FRAMEBUFFER_ACCELERATION=1 (and SDL_RENDER_DRIVER,
# e.g. opengl) in the environment to have SDL send the surface through a
# renderer instead. The first frame is timed from the moment just before the
# exec of each program (bash's EPOCHREALTIME) to the moment it reports. Prints
# "name value" lines, medians over the sessions:
#   minimal_renderer, minimal_first_frame_ms, minimal_full_p50_ms, minimal_full_p99_ms,
#   minimal_part_p50_ms, minimal_part_p99_ms, minimal_present_p50_ms, minimal_present_p99_ms,
#   minimal_rss_kb, program_first_frame_ms, program_key_p50_ms, program_key_p99_ms,
#   program_key_max_ms, program_keys, program_rss_kb
set -euo pipefail

build_dir=${1:?usage: window_latency.sh BUILD_DIR [SESSIONS] [KEYS]}
sessions=${2:-5}
key_count=${3:-300}
scale=2
# Between two keys typed, and before each changed part of the minimal program.
key_gap_ms=15
if [[ -x "$build_dir/morvilka/morvilka" ]]; then
  program="$build_dir/morvilka/morvilka"
else
  program="$build_dir/morvilka"
fi
minimal="$build_dir/morvilka_minimal_window"
for tool in Xvfb xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "window_latency.sh: $tool is not installed" >&2; exit 1; }
done

work_dir=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work_dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the file.
start_xvfb() {
  : >"$work_dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work_dir/display" 2>"$work_dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work_dir/display" ]] && break
    sleep 0.05
  done
  [[ -s "$work_dir/display" ]] || { echo "window_latency.sh: Xvfb did not start" >&2; cat "$work_dir/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$work_dir/display")"
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# The keys: a fixed pseudo-random mix of 0..6, + and -.
keys=$(awk -v n="$key_count" 'BEGIN { srand(42); s = "0123456+-"; for (i = 0; i < n; ++i) printf "%s", substr(s, int(rand() * 9) + 1, 1) }')

peak_rss_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

# Median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bash -c "$exec_timed" FILE COMMAND...: writes the moment (seconds since the
# epoch) to FILE, then becomes COMMAND.
# shellcheck disable=SC2016   # expanded by the inner bash
exec_timed='printf "%s\n" "$EPOCHREALTIME" >"$0"; exec "$@"'

# Milliseconds from the exec moment in file $1 to the moment $2 (seconds).
ms_since_exec() { awk -v a="$(cat "$1")" -v b="$2" 'BEGIN { printf "%.2f\n", (b - a) * 1000 }'; }

run_minimal() {
  local run=$1
  /usr/bin/time -v -o "$work_dir/minimal_time_$run" bash -c "$exec_timed" "$work_dir/minimal_exec_$run" \
    "$minimal" --scale=$scale --frames="$key_count" --gap-ms="$key_gap_ms" >"$work_dir/minimal_out_$run"
  peak_rss_kb "$work_dir/minimal_time_$run" >"$work_dir/minimal_rss_$run"
  ms_since_exec "$work_dir/minimal_exec_$run" \
    "$(sed -n 's/.*first frame at \([0-9.]*\) s.*/\1/p' "$work_dir/minimal_out_$run")" >"$work_dir/minimal_first_$run"
}

# Focuses the visible window of a process. With the OpenGL renderer SDL
# destroys its first window and makes another, so a window just found may be
# gone (BadWindow) by the time it is focused: search again until one holds.
focus_window_of() {
  local pid=$1 window="" attempt=""
  for attempt in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1 || true)
    if [[ -n "$window" ]] && xdotool windowfocus --sync "$window" 2>/dev/null; then
      return 0
    fi
    sleep 0.2
  done
  echo "window_latency.sh: no window of process $pid could be focused (after $attempt tries)" >&2
  return 1
}

run_program() {
  local run=$1
  local session_dir="$work_dir/session_$run"
  mkdir -p "$session_dir"
  /usr/bin/time -v -o "$session_dir/time" bash -c "$exec_timed" "$session_dir/exec" \
    "$program" --stats --scale=$scale "$session_dir/OUT.DAT" >"$session_dir/out" 2>"$session_dir/err" &
  local time_pid=$!
  local program_pid=""
  for _ in $(seq 100); do
    program_pid=$(pgrep -P "$time_pid" -f "$program" || true)
    [[ -n "$program_pid" ]] && break
    sleep 0.02
  done
  focus_window_of "$program_pid"
  xdotool type --delay "$key_gap_ms" "$keys"
  xdotool key Escape
  wait "$time_pid"
  sed -n 's/^morvilka stats: first frame at \([0-9.]*\) s; key to frame p50 \([0-9.]*\) ms, p99 \([0-9.]*\) ms, max \([0-9.]*\) ms over \([0-9]*\) keys$/\1 \2 \3 \4 \5/p' \
    "$session_dir/out" >"$session_dir/stats"
  [[ -s "$session_dir/stats" ]] || { echo "window_latency.sh: no stats line from the program:" >&2; cat "$session_dir/out" "$session_dir/err" >&2; exit 1; }
  ms_since_exec "$session_dir/exec" "$(awk '{ print $1 }' "$session_dir/stats")" >"$session_dir/first"
  peak_rss_kb "$session_dir/time" >"$session_dir/rss"
}

for run in $(seq "$sessions"); do
  start_xvfb
  run_minimal "$run"
  stop_xvfb
  start_xvfb
  run_program "$run"
  stop_xvfb
done

# minimal window: renderer R; first frame F ms; full frame p50 A ms, p99 B ms, max C ms; changed part p50 ...
minimal_field() {
  local pattern=$1
  cat "$work_dir"/minimal_out_* | sed -n "s/.*$pattern \([0-9.]*\) ms.*/\1/p" | median
}
echo "minimal_renderer $(sed -n 's/^minimal window: framebuffer \([^;]*\);.*/\1/p' "$work_dir/minimal_out_1")"
echo "minimal_first_frame_ms $(cat "$work_dir"/minimal_first_* | median)"
echo "minimal_full_p50_ms $(minimal_field 'full frame p50')"
echo "minimal_full_p99_ms $(minimal_field 'full frame p50 [0-9.]* ms, p99')"
echo "minimal_part_p50_ms $(minimal_field 'changed part p50')"
echo "minimal_part_p99_ms $(minimal_field 'changed part p50 [0-9.]* ms, p99')"
echo "minimal_present_p50_ms $(minimal_field 'present only p50')"
echo "minimal_present_p99_ms $(minimal_field 'present only p50 [0-9.]* ms, p99')"
echo "minimal_rss_kb $(cat "$work_dir"/minimal_rss_* | median)"
stats_column() { cat "$work_dir"/session_*/stats | awk -v c="$1" '{ print $c }' | median; }
echo "program_first_frame_ms $(cat "$work_dir"/session_*/first | median)"
echo "program_key_p50_ms $(stats_column 2)"
echo "program_key_p99_ms $(stats_column 3)"
echo "program_key_max_ms $(stats_column 4)"
echo "program_keys $(stats_column 5)"
echo "program_rss_kb $(cat "$work_dir"/session_*/rss | median)"
