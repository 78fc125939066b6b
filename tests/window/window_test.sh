#!/usr/bin/env bash
# The window for real: runs the built program on a private Xvfb display and
# types at it with xdotool (XTEST key events, through the X server like a
# keyboard), then checks the saved position file and the exit code.
# Usage: window_test.sh PATH/TO/morvilka
#
# Cases, each in a fresh folder, each starting from one file name (all codes 0):
#   keys     digits, + and - from the main keyboard and the keypad, Ctrl+C, Esc
#   pointer  clicks on markers, legend rows and elsewhere, and wheel notches,
#            among keys; the saved file, and the screen against keys alone
#   capture  what the window shows against --screenshot of the same session,
#            pixel for pixel at zoom 2, in both palettes
#   close    a close request (WM_DELETE_WINDOW, what a window manager sends)
#   signals  SIGTERM, SIGINT and SIGHUP while the program waits for a key
set -u -o pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ $# -eq 1 ] || fail "usage: $0 PATH/TO/morvilka"
program=$(realpath -- "$1") || fail "no program at $1"
[ -x "$program" ] || fail "$program is not an executable program"

command -v Xvfb >/dev/null || fail "Xvfb is missing: apt-get install xvfb"
command -v xdotool >/dev/null || fail "xdotool is missing: apt-get install xdotool"
# The close request goes through libX11 by ctypes: xdotool 3.2016 has no windowquit.
command -v python3 >/dev/null || fail "python3 is missing: apt-get install python3"
command -v import >/dev/null || fail "import (ImageMagick) is missing: apt-get install imagemagick"
same_picture="$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")/same_picture.py"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvilka-window-test.XXXXXX") || fail "cannot make a scratch folder"
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf -- "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the fifo once it accepts clients.
mkfifo "$scratch/displayfd" || fail "cannot make a fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
read -r -t 30 display_number <"$scratch/displayfd"
[ -n "$display_number" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$display_number"
# In a sanitizer build, address errors and undefined behaviour still end the
# program, but leak checking is off: SDL's system libraries leave blocks at
# exit that LeakSanitizer cannot be told to ignore. libdbus keeps its global
# data, and the Mesa driver that XCloseDisplay unloads in SDL_Quit leaves
# blocks reachable only from its own, by then unmapped, data, so the reports
# name no module a suppression could match.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The system call numbers of poll and ppoll, to see the program block in its wait.
case "$(uname -m)" in
  x86_64) poll_calls="7|271" ;;
  aarch64 | arm64) poll_calls="73" ;;
  *) fail "the signal case knows the poll system calls of x86_64 and aarch64 only, not $(uname -m)" ;;
esac

case_dir=""
# Starts the program in a fresh folder and waits until its window shows; sets
# $program_pid and $window.
start_program() {
  case_dir="$scratch/$1"
  shift
  mkdir -p "$case_dir/work"
  (cd "$case_dir/work" && exec "$program" --scale=1 "$@" >"$case_dir/stdout" 2>"$case_dir/stderr") &
  program_pid=$!
  # The window is shown with the first frame, when the program waits for its first key.
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^morvilka' | head -n 1)
  [ -n "$window" ] || fail "$1: no window appeared; the program said: $(cat "$case_dir/stdout" "$case_dir/stderr")"
  xdotool windowfocus --sync "$window" || fail "$1: cannot focus the window"
}

# Waits for the program to end and checks that it exited with code 0.
expect_exit_0() {
  local name=$1 waited=0 status=0
  while kill -0 "$program_pid" 2>/dev/null; do
    [ "$waited" -lt 600 ] || fail "$name: the program did not end"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$program_pid"
  status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "$name: exit code $status, expected 0; it said: $(cat "$case_dir/stdout" "$case_dir/stderr")"
}

# Checks that the folder holds only the position file, with exactly these codes:
# the given ones first, then '0' up to 190 codes, or with the last code given
# separately (for record 189).
expect_saved() {
  local name=$1 first=$2 last=${3:-}
  local zeros=$((190 - ${#first} - ${#last}))
  printf '%s%s%s' "$first" "$(printf '%*s' "$zeros" '' | tr ' ' 0)" "$last" >"$case_dir/expected"
  local names
  names=$(ls -A "$case_dir/work")
  [ "$names" = "OUT.DAT" ] || fail "$name: the folder holds [$names], expected only OUT.DAT"
  cmp -s "$case_dir/expected" "$case_dir/work/OUT.DAT" ||
    fail "$name: saved [$(cat "$case_dir/work/OUT.DAT")], expected [$(cat "$case_dir/expected")]"
}

# Returns once the program has taken every key sent so far and blocks waiting
# for the next: then its only thread in poll on two descriptors (the X
# connection and the quit signal pipe) is the main one, so /proc shows it.
wait_until_waiting_for_key() {
  local name=$1 waited=0
  # A round trip through the X server: every event the keys made is now in the program's socket.
  xdotool getwindowname "$window" >/dev/null || fail "$name: the window went away"
  until grep -Eq "^($poll_calls) 0x[0-9a-f]+ 0x2 " "/proc/$program_pid/syscall" 2>/dev/null; do
    [ "$waited" -lt 300 ] ||
      fail "$name: the program never blocked in its wait for a key (poll on the X connection and the quit signal pipe)"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Case keys. Record by record: 3 sets 0 and moves to 1; + to 2; 5 sets 2;
# keypad + to 4 ... keypad 1 sets 2 to 1 (xdotool holds Shift for KP_1, which
# turns the keypad to digits); four times - from 3 wraps to 189; 4 sets 189.
# Ctrl+C is a plain key code in the window, so the keys after it count.
start_program keys --stats OUT.DAT
xdotool key 3 plus 5 KP_Add 6 minus minus 2 ctrl+c \
  KP_Subtract KP_Subtract KP_1 minus minus minus minus 4 Escape ||
  fail "keys: xdotool failed"
expect_exit_0 keys
expect_saved keys 30126 4
# Every key but Esc is answered by a frame, and the time to it counted.
stats_line='^morvilka stats: first frame at [0-9]+\.[0-9]{6} s; key to frame p50 [0-9]+\.[0-9]{2} ms, p99 [0-9]+\.[0-9]{2} ms, max [0-9]+\.[0-9]{2} ms over 17 keys$'
grep -Eq "$stats_line" "$case_dir/stdout" || fail "keys: no statistics line for 17 keys in: $(cat "$case_dir/stdout")"

# Clicks at screen pixels of a window at zoom 2: the middle of the pixel's 2x2 block.
click_at() {
  local button=$1 x=$2 y=$3
  xdotool mousemove --window "$window" $((2 * x + 1)) $((2 * y + 1)) click "$button" || fail "pointer: xdotool failed"
}

# Saves what the window shows, once the program has taken every event sent.
capture_window() {
  wait_until_waiting_for_key "$1"
  import -window "$window" -depth 8 "ppm:$case_dir/capture.ppm" || fail "$1: cannot capture the window"
}

# A headless session of the same keys, in a folder whose output file has the same name.
screenshot_of_keys() {
  local name=$1 keys=$2
  mkdir -p "$case_dir/keys"
  (cd "$case_dir/keys" && printf '%s' "$keys" | "$program" --keys=- --screenshot=keys.png OUT.DAT >/dev/null) ||
    fail "$name: the headless session failed"
}

# Case pointer. Points (screen pixels): record 1 (347, 236) and 181 (347, 241),
# whose squares share rows 238 and 239; record 2 (375, 234); record 50 (307, 111).
# Legend row 5 is pixel rows 432 to 447, x 0 to 38. Each step with the keys that
# must leave the same screen and codes:
#   left on (347, 238), nearer record 1: +    key 3: 3 (record 1 = 3)
#   wheel down: +                             wheel up twice: - -
#   left on legend row 5: 5 (record 1 = 5)    left on empty space: nothing
#   left on the current record 2: nothing     right and middle on record 50: nothing
#   twelve -, to record 180                   left on (347, 239), nearer 181: +
#   key 6: 6 (record 181 = 6)
start_program pointer --scale=2 --screenshot=shot.png OUT.DAT
click_at 1 347 238
xdotool key 3 || fail "pointer: xdotool failed"
click_at 5 300 300
click_at 4 10 10
click_at 4 600 100
click_at 1 10 440
click_at 1 600 400
click_at 1 375 234
click_at 3 307 111
click_at 2 307 111
xdotool key minus minus minus minus minus minus minus minus minus minus minus minus || fail "pointer: xdotool failed"
click_at 1 347 239
xdotool key 6 || fail "pointer: xdotool failed"
capture_window pointer
xdotool key Escape || fail "pointer: xdotool failed"
expect_exit_0 pointer
printf '05%0179d6%08d' 0 0 >"$case_dir/expected_codes"
cmp -s "$case_dir/expected_codes" "$case_dir/work/OUT.DAT" ||
  fail "pointer: saved [$(cat "$case_dir/work/OUT.DAT")], expected [$(cat "$case_dir/expected_codes")]"
screenshot_of_keys pointer "+3+--5------------+6"
cmp -s "$case_dir/keys/keys.png" "$case_dir/work/shot.png" ||
  fail "pointer: the screen differs from what the same keys leave (see $case_dir)"
result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/work/shot.png" 2) ||
  fail "pointer: the window does not show the screen: $result"

# Case capture: keys that change the status lines and markers all over the
# screen, in the colorblind palette too; the window must show exactly the
# screen after every kind of change.
for palette in vga colorblind; do
  start_program "capture-$palette" --scale=2 --palette="$palette" --screenshot=shot.png OUT.DAT
  xdotool key 1 2 3 4 5 6 0 minus minus minus 4 plus plus 2 || fail "capture-$palette: xdotool failed"
  capture_window "capture-$palette"
  xdotool key Escape || fail "capture-$palette: xdotool failed"
  expect_exit_0 "capture-$palette"
  result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/work/shot.png" 2) ||
    fail "capture-$palette: the window does not show the screen: $result"
done

# Case close: the codes typed before the close request are saved.
start_program close OUT.DAT
xdotool key 2 plus 1 || fail "close: xdotool failed"
python3 - "$window" <<'EOF' || fail "close: cannot send the close request"
import ctypes, sys
xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
xlib.XSync(display, 0)
xlib.XCloseDisplay(display)
EOF
expect_exit_0 close
expect_saved close 201

# Case signals: a signal that arrives while the program blocks waiting for a
# key ends the editing at once, and the codes typed before it are saved.
for signal_name in TERM INT HUP; do
  start_program "signal-$signal_name" OUT.DAT
  # 6 sets record 0; - - wraps to 189; 5 sets it.
  xdotool key 6 minus minus 5 || fail "signal-$signal_name: xdotool failed"
  wait_until_waiting_for_key "signal-$signal_name"
  kill -s "$signal_name" "$program_pid" || fail "signal-$signal_name: cannot send the signal"
  expect_exit_0 "signal-$signal_name"
  expect_saved "signal-$signal_name" 6 5
done

echo "window test: all cases passed"
