#!/usr/bin/env bash
# The window for real: runs the built program on a private Xvfb display and
# types at it with xdotool (XTEST key events, through the X server like a
# keyboard), then checks the saved position file and the exit code.
# Usage: window_test.sh PATH/TO/morvilka CASE   runs one case (CTest runs each)
#        window_test.sh --cases                 lists the cases
#
# Cases, each on an Xvfb of its own, in a fresh folder, each starting from one
# file name (all codes 0):
#   keys     digits, + and - from the main keyboard and the keypad, Ctrl+C, Esc
#   pointer  clicks on markers, legend rows and elsewhere, and wheel notches,
#            among keys; the saved file, and the screen against keys alone
#   capture  what the window shows against --screenshot of the same session,
#            pixel for pixel at zoom 2, in both palettes and through OpenGL
#   close    a close request (WM_DELETE_WINDOW, what a window manager sends)
#   signals  SIGTERM, SIGINT and SIGHUP while the program waits for a key
#   icon     the window's _NET_WM_ICON is the 64-pixel icon of docs/icons
#   title    an input that could not be read is named in the title
#   title-kept  one name on a file that holds codes: a box asks before any
#            window; Esc leaves the file untouched, Enter edits it in place
#   title-notes a table edited in place: the title says that a save copies
#            it first; unchanged, the file stays
#   save-over   a changed table: a box asks before the save over it; Enter
#            saves and keeps a copy beside it, Esc leaves it and rescues
#   leave    Ctrl+Q asks in the title, then goes on editing, or leaves
#            unsaved (exit code 4) when pressed again; undo, redo and an
#            arrow, with the title naming the current position
#   box      a failed save is shown in a message box after the window closed
#   box-widths failed saves whose messages have lines of many widths around
#            where the box breaks them: every box fits a 640-pixel screen
#   launcher the desktop entry started without a file, by GLib's launcher as a
#            desktop starts it: a new pattern in the documents folder, saved
#            there on Esc; without a home folder, what to do in a message box
#   sizes    the default zoom and the refused ones, on screens of several sizes
#   frame    with a window manager (openbox) on a 640x480 screen, the window
#            and its frame fit the screen
#   fullscreen F11 twice, with and without a window manager: full screen fills
#            the screen, and the window comes back as large and where it was;
#            the window shows the screen at every step
#   screen-box in full screen, with a window manager: Ctrl+Q asks in a box over
#            the chart; another key or the box's button closes it and the
#            window shows what it showed before, pixel for pixel; Esc in the
#            box saves; Ctrl+Q twice leaves unsaved; a kept output's note
#            shows in a box on entering full screen
#   fit      --scale=fit: the largest window with the chart's shape, smooth
#   shrunk   a window made smaller than the chart by hand keeps every line
#   screen   the window opens on the screen that DISPLAY names
#   destroyed the window destroyed by another client
#   lost     the X server killed mid-edit (an Xvfb of its own)
#   display  no display, or one that does not answer: what the program says
# destroyed and lost are a lost display: the codes are saved as on a close
# request, exit code 0 within 10 s, and standard error holds the one line that
# says so. The Python helpers beside this script do what xdotool cannot.
set -u -o pipefail

cases=(keys pointer capture close signals icon title title-eye title-kept title-notes save-over leave box box-widths launcher
  sizes frame fullscreen screen-box fit shrunk screen destroyed lost display)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ $# -eq 1 ] && [ "$1" = "--cases" ]; then
  printf '%s\n' "${cases[@]}"
  exit 0
fi
[ $# -eq 2 ] || fail "usage: $0 PATH/TO/morvilka CASE, or $0 --cases"
program=$(realpath -- "$1") || fail "no program at $1"
[ -x "$program" ] || fail "$program is not an executable program"
case_name=$2
[[ " ${cases[*]} " == *" $case_name "* ]] || fail "no case $case_name; the cases are: ${cases[*]}"

# A case that cannot run on this machine is skipped with the reason: exit
# code 77, which CTest counts as skipped (SKIP_RETURN_CODE).
skip() {
  echo "SKIPPED: $*"
  exit 77
}
# The tools every case needs, then those of some cases, as TOOL:PACKAGE.
tools=(Xvfb:xvfb xdotool:xdotool python3:python3 xprop:x11-utils xwininfo:x11-utils)
declare -A case_tools=([pointer]="import:imagemagick" [capture]="import:imagemagick"
  [fullscreen]="openbox:openbox import:imagemagick" [fit]="import:imagemagick" [shrunk]="import:imagemagick"
  [frame]="openbox:openbox" [launcher]="gio:libglib2.0-bin")
read -r -a more_tools <<<"${case_tools[$case_name]:-}"
for tool in "${tools[@]}" "${more_tools[@]}"; do
  command -v "${tool%%:*}" >/dev/null ||
    skip "$case_name needs ${tool%%:*}, which is missing: apt-get install ${tool#*:}"
done
here="$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")"
desktop_entry="$here/../../docs/morvilka.desktop"
[ -f "$desktop_entry" ] || fail "no desktop entry at $desktop_entry"
icon_png="$here/../../docs/icons/morvilka-64.png"
[ -f "$icon_png" ] || fail "no icon at $icon_png"
same_picture="$here/same_picture.py"
same_icon="$here/same_icon.py"
x_client="$here/x_client.py"
changed_area="$here/changed_area.py"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvilka-window-$case_name.XXXXXX") || fail "cannot make a scratch folder"
# Rescue files go to a state folder of the run, never to the home of whoever runs the tests.
export XDG_STATE_HOME="$scratch/state"
xvfb_pids=()
program_pid=""
# Whether the background job $1 of this script still runs. Once bash has
# reaped a job, its process id is free, and on a busy machine soon another
# process's (another case's Xvfb, say): so no kill -0 or kill by a bare id.
still_running() {
  [[ " $(jobs -pr | tr '\n' ' ') " == *" $1 "* ]]
}
cleanup() {
  [ -n "$program_pid" ] && still_running "$program_pid" && kill -KILL "$program_pid" 2>/dev/null
  local pid
  for pid in "${xvfb_pids[@]}"; do
    still_running "$pid" && kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf -- "$scratch"
}
trap cleanup EXIT

# Starts an Xvfb with one screen of each given size and sets $started_display
# to its name. Xvfb picks a free display number and writes it to the fifo
# once it accepts clients.
xvfb_count=0
start_xvfb() {
  local size="" screen_number=0
  local -a screens=()
  for size in "$@"; do
    screens+=(-screen "$screen_number" "${size}x24")
    screen_number=$((screen_number + 1))
  done
  xvfb_count=$((xvfb_count + 1))
  local fifo="$scratch/displayfd-$xvfb_count" log="$scratch/xvfb-$xvfb_count.log"
  mkfifo "$fifo" || fail "cannot make a fifo"
  # -noreset: an X server resets when its last client goes, and refuses new
  # ones meanwhile; the window closing before its message box opens must not
  # leave the box a server that is resetting.
  Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp -noreset 3>"$fifo" >"$log" 2>&1 &
  xvfb_pids+=($!)
  local display_number=""
  read -r -t 30 display_number <"$fifo"
  [ -n "$display_number" ] || fail "Xvfb did not start: $(cat "$log")"
  started_display=":$display_number"
}

start_xvfb 1280x1024
export DISPLAY="$started_display"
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
# Starts the program in a fresh folder with exactly the given words and waits
# until its window shows; sets $program_pid and $window.
start_program_with() {
  local name=$1
  case_dir="$scratch/$1"
  shift
  mkdir -p "$case_dir/work"
  (cd "$case_dir/work" && exec "$program" "$@" >"$case_dir/stdout" 2>"$case_dir/stderr") &
  program_pid=$!
  # The window is shown with the first frame, when the program waits for its first key.
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^morvilka' | head -n 1)
  [ -n "$window" ] || fail "$name: no window appeared; the program said: $(cat "$case_dir/stdout" "$case_dir/stderr")"
  xdotool windowfocus --sync "$window" || fail "$name: cannot focus the window"
}

# The same, at zoom 1.
start_program() {
  local name=$1
  shift
  start_program_with "$name" --scale=1 "$@"
}

# Waits for the program to end (within ${3:-60} s) and checks its exit code (0 unless given).
expect_exit_0() {
  local name=$1 expected=${2:-0} limit_tenths=$((${3:-60} * 10)) waited=0 status=0
  while still_running "$program_pid"; do
    [ "$waited" -lt "$limit_tenths" ] || fail "$name: the program did not end"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$program_pid"
  status=$?
  program_pid=""
  [ "$status" -eq "$expected" ] ||
    fail "$name: exit code $status, expected $expected; it said: $(cat "$case_dir/stdout" "$case_dir/stderr")"
}

# The one line a lost display leaves on standard error.
expect_display_lost_line() {
  local name=$1
  [ "$(cat "$case_dir/stderr")" = "morvilka: the display was lost; the codes are saved as on closing the window" ] ||
    fail "$name: standard error holds [$(cat "$case_dir/stderr")], expected the one display-lost line"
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
  # A new file each time: one name on a file that holds codes would keep it (exit code 2).
  rm -f "$case_dir/keys/OUT.DAT"
  (cd "$case_dir/keys" && printf '%s' "$keys" | "$program" --keys=- --screenshot=keys.png OUT.DAT >/dev/null) ||
    fail "$name: the headless session failed"
}

expect_window_size() {
  local name=$1 expected=$2 geometry=""
  geometry=$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' ')
  [ "$geometry" = "$expected " ] || fail "$name: the window is [$geometry], expected [$expected]"
  xdotool key Escape || fail "$name: xdotool failed"
  expect_exit_0 "$name"
}
# Runs the program with the given words and OUT.DAT, and checks that it
# refused with exit code 1 and exactly the given line on standard error.
expect_refused() {
  local name=$1 expected=$2 status=0
  shift 2
  case_dir="$scratch/$name"
  mkdir -p "$case_dir/work"
  (cd "$case_dir/work" && exec "$program" "$@" OUT.DAT >"$case_dir/stdout" 2>"$case_dir/stderr")
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit code $status, expected 1; it said: $(cat "$case_dir/stderr")"
  [ ! -s "$case_dir/stdout" ] || fail "$name: standard output is [$(cat "$case_dir/stdout")]"
  [ "$(cat "$case_dir/stderr")" = "$expected" ] ||
    fail "$name: standard error is [$(cat "$case_dir/stderr")], expected [$expected]"
  [ -z "$(ls -A "$case_dir/work")" ] || fail "$name: the run left files: $(ls -A "$case_dir/work")"
}

# Case keys. Record by record: 3 sets 0 and moves to 1; + to 2; 5 sets 2;
# keypad + to 4 ... keypad 1 sets 2 to 1 (xdotool holds Shift for KP_1, which
# turns the keypad to digits); four times - from 3 wraps to 189; 4 sets 189.
# Ctrl+C is a plain key code in the window, so the keys after it count.
case_keys() {
  start_program keys --stats OUT.DAT
  xdotool key 3 plus 5 KP_Add 6 minus minus 2 ctrl+c \
    KP_Subtract KP_Subtract KP_1 minus minus minus minus 4 Escape ||
    fail "keys: xdotool failed"
  expect_exit_0 keys
  expect_saved keys 30126 4
  # Every key but Esc is answered by a frame, and the time to it counted.
  stats_line='^morvilka stats: first frame at [0-9]+\.[0-9]{6} s; key to frame p50 [0-9]+\.[0-9]{2} ms, p99 [0-9]+\.[0-9]{2} ms, max [0-9]+\.[0-9]{2} ms over 17 keys$'
  grep -Eq "$stats_line" "$case_dir/stdout" || fail "keys: no statistics line for 17 keys in: $(cat "$case_dir/stdout")"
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
case_pointer() {
  start_program_with pointer --scale=2 --screenshot=shot.png OUT.DAT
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
}

# Case capture: keys that change the status lines and markers all over the
# screen, in the colorblind palette too; the window must show exactly the
# screen after every kind of change.
case_capture() {
  for palette in vga colorblind; do
    start_program_with "capture-$palette" --scale=2 --palette="$palette" --screenshot=shot.png OUT.DAT
    xdotool key 1 2 3 4 5 6 0 minus minus minus 4 plus plus 2 || fail "capture-$palette: xdotool failed"
    capture_window "capture-$palette"
    xdotool key Escape || fail "capture-$palette: xdotool failed"
    expect_exit_0 "capture-$palette"
    result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/work/shot.png" 2) ||
      fail "capture-$palette: the window does not show the screen: $result"
  done
  # The same through an OpenGL renderer, which SDL sends the surface through when
  # asked to (Mesa's software OpenGL under Xvfb): it replaces the X window on the
  # first frame, which is no lost display.
  SDL_FRAMEBUFFER_ACCELERATION=1 SDL_RENDER_DRIVER=opengl \
    start_program_with capture-opengl --scale=2 --screenshot=shot.png OUT.DAT
  xdotool key 1 2 3 minus 4 || fail "capture-opengl: xdotool failed"
  capture_window capture-opengl
  xdotool key Escape || fail "capture-opengl: xdotool failed"
  expect_exit_0 capture-opengl
  printf '124%0187d' 0 >"$case_dir/expected_codes"
  cmp -s "$case_dir/expected_codes" "$case_dir/work/OUT.DAT" ||
    fail "capture-opengl: saved [$(cat "$case_dir/work/OUT.DAT")], expected [$(cat "$case_dir/expected_codes")]"
  result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/work/shot.png" 2) ||
    fail "capture-opengl: the window does not show the screen: $result"
}

# Case close: the codes typed before the close request are saved.
case_close() {
  start_program close OUT.DAT
  xdotool key 2 plus 1 || fail "close: xdotool failed"
  python3 "$x_client" close "$window" || fail "close: cannot send the close request"
  expect_exit_0 close
  expect_saved close 201
}

# Case signals: a signal that arrives while the program blocks waiting for a
# key ends the editing at once, and the codes typed before it are saved.
case_signals() {
  for signal_name in TERM INT HUP; do
    start_program "signal-$signal_name" OUT.DAT
    # 6 sets record 0; - - wraps to 189; 5 sets it.
    xdotool key 6 minus minus 5 || fail "signal-$signal_name: xdotool failed"
    wait_until_waiting_for_key "signal-$signal_name"
    kill -s "$signal_name" "$program_pid" || fail "signal-$signal_name: cannot send the signal"
    expect_exit_0 "signal-$signal_name"
    expect_saved "signal-$signal_name" 6 5
  done
}

# Case icon: the window carries the 64-pixel icon, pixel for pixel (as
# _NET_WM_ICON: width, height, then one ARGB value per pixel, row by row).
case_icon() {
  start_program icon OUT.DAT
  xprop -id "$window" -notype 32c _NET_WM_ICON >"$case_dir/icon" || fail "icon: xprop failed"
  python3 "$same_icon" "$icon_png" "$case_dir/icon" || fail "icon: the window's icon is not $icon_png"
  xdotool key Escape || fail "icon: xdotool failed"
  expect_exit_0 icon
}

# Case title: an input that could not be read is named in the title for the
# whole session, and the editing starts from zeros.
case_title() {
  start_program title missing.dat OUT.DAT
  expected_title="morvilka - OUT.DAT (could not read missing.dat) - record 0: 15 degrees at 0 degrees, type 0"
  [ "$(xdotool getwindowname "$window")" = "$expected_title" ] ||
    fail "title: the title is [$(xdotool getwindowname "$window")], expected [$expected_title]"
  xdotool key 4 Escape || fail "title: xdotool failed"
  expect_exit_0 title
  expect_saved title 4
  [ "$(cat "$case_dir/stdout")" = "Error in QEV-position file missing.dat!" ] ||
    fail "title: standard output is [$(cat "$case_dir/stdout")]"
}

# Case title-eye: the pattern's name and eye, from its sidecar and the
# command line, follow the names in the title.
case_title_eye() {
  mkdir -p "$scratch/title-eye/work"
  printf '{"name": "24-2", "eye": "right"}' >"$scratch/title-eye/work/POS.DAT.json"
  printf '%*s' 190 '' | tr ' ' 0 >"$scratch/title-eye/work/POS.DAT"
  start_program title-eye --eye=left POS.DAT POS.DAT
  expect_title title-eye "morvilka - POS.DAT - 24-2, left eye - record 0: 15 degrees at 0 degrees, type 0"
  xdotool key Escape || fail "title-eye: xdotool failed"
  expect_exit_0 title-eye
  grep -q '"eye": "left"' "$case_dir/work/POS.DAT.json" || fail "title-eye: the sidecar does not say left"
}

# Waits until the program has taken every key sent, then checks the title.
expect_title() {
  local name=$1 expected=$2
  wait_until_waiting_for_key "$name"
  [ "$(xdotool getwindowname "$window")" = "$expected" ] ||
    fail "$name: the title is [$(xdotool getwindowname "$window")], expected [$expected]"
}

# Case title-kept: one name on a file that holds codes. A box asks before the
# window opens: Esc leaves the file untouched (exit code 2), Enter edits it as
# the two names do.
answer_one_name_box() {
  local answer=$1
  case_dir="$scratch/title-kept-$answer"
  mkdir -p "$case_dir/work"
  printf '%0190d' 0 >"$case_dir/work/OLD.DAT"
  (cd "$case_dir/work" && exec "$program" --scale=1 OLD.DAT >"$case_dir/stdout" 2>"$case_dir/stderr") &
  program_pid=$!
  wait_for_box title-kept 'morvilka: OLD.DAT exists'
  [ -z "$(xdotool search --onlyvisible --name '^morvilka - ' 2>/dev/null)" ] ||
    fail "title-kept: the window opened before the answer"
  xdotool windowfocus --sync "$box" key "$answer" || fail "title-kept: cannot answer the box with $answer"
}
case_title_kept() {
  answer_one_name_box Escape
  expect_exit_0 title-kept 2
  [ "$(cat "$case_dir/work/OLD.DAT")" = "$(printf '%0190d' 0)" ] || fail "title-kept: Esc changed OLD.DAT"
  grep -q "OLD.DAT was left untouched; to edit it, run morvilka OLD.DAT OLD.DAT" "$case_dir/stderr" ||
    fail "title-kept: standard error says: $(cat "$case_dir/stderr")"
  answer_one_name_box Return
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^morvilka - OLD.DAT' | head -n 1)
  [ -n "$window" ] || fail "title-kept: no window after Enter: $(cat "$case_dir/stderr")"
  xdotool windowfocus --sync "$window" key 3 Escape || fail "title-kept: xdotool failed"
  expect_exit_0 title-kept
  [ "$(cat "$case_dir/work/OLD.DAT")" = "3$(printf '%0189d' 0)" ] || fail "title-kept: Enter did not edit OLD.DAT"
}

# Case title-notes: a table edited in place: the title says that a save
# first keeps a copy of it; with no change, the file stays byte for byte.
case_title_notes() {
  mkdir -p "$scratch/title-notes/work"
  { printf 'record,type\r\n'; printf '%*s' 190 '' | tr ' ' 1; } >"$scratch/title-notes/work/POS.DAT"
  cp "$scratch/title-notes/work/POS.DAT" "$scratch/title-notes-before"
  start_program title-notes POS.DAT POS.DAT
  expect_title title-notes "morvilka - POS.DAT (POS.DAT does not look like a position file (it looks like a table); \
a save first keeps its whole content in a copy beside it) - record 0: 15 degrees at 0 degrees, type 66"
  xdotool key Escape || fail "title-notes: xdotool failed"
  expect_exit_0 title-notes
  cmp -s "$scratch/title-notes-before" "$case_dir/work/POS.DAT" || fail "title-notes: POS.DAT was changed"
}

# Case save-over: a table opened by mistake and changed. After the window
# closes a box asks before the save over it: Enter saves and keeps the old
# content in POS.DAT.morvilka-old; in a second session Esc leaves the file as
# it is and puts the codes in a rescue file (exit code 2).
case_save_over() {
  local answer before
  for answer in Return Escape; do
    case_dir="$scratch/save-over-$answer"
    mkdir -p "$case_dir/work"
    printf 'record,type\n0,1\n%0200d' 0 >"$case_dir/work/POS.DAT"
    before=$(cat "$case_dir/work/POS.DAT")
    start_program_with "save-over-$answer" --scale=1 POS.DAT POS.DAT
    xdotool key 3 Escape || fail "save-over: xdotool failed"
    wait_for_box save-over 'morvilka: save over POS.DAT?'
    [ -z "$(xdotool search --onlyvisible --name '^morvilka - ' 2>/dev/null)" ] ||
      fail "save-over: the box came before the window closed"
    xdotool windowfocus --sync "$box" key "$answer" || fail "save-over: cannot answer the box with $answer"
    if [ "$answer" = Return ]; then
      expect_exit_0 save-over
      [ "$(cat "$case_dir/work/POS.DAT.morvilka-old")" = "$before" ] || fail "save-over: no copy of the old content"
      [ "$(head -c 1 "$case_dir/work/POS.DAT")" = 3 ] || fail "save-over: Enter did not save"
    else
      close_box save-over "morvilka: the codes were not saved to POS.DAT"
      expect_exit_0 save-over 2
      [ "$(cat "$case_dir/work/POS.DAT")" = "$before" ] || fail "save-over: Esc changed POS.DAT"
      [ ! -e "$case_dir/work/POS.DAT.morvilka-old" ] || fail "save-over: Esc made a copy"
      [ "$(head -c 1 "$XDG_STATE_HOME"/morvilka/morvilka-rescue-*.dat)" = 3 ] ||
        fail "save-over: the rescue file does not hold the codes typed"
    fi
  done
}

# Case leave: Ctrl+Q asks in the title and any other key goes on editing
# (5 sets record 1); Ctrl+Z twice takes back 5 and 3, Ctrl+Y sets 3 again and
# moves on to record 1, Right moves to record 9, the nearest to the right.
# Then, in a second session, Ctrl+Q twice at once: nothing is written, exit code 4.
case_leave() {
  start_program leave OUT.DAT
  xdotool key 3 ctrl+q || fail "leave: xdotool failed"
  expect_title leave "morvilka - OUT.DAT - press Ctrl+Q again to leave without saving; any other key goes on editing"
  xdotool key 5 ctrl+z ctrl+z ctrl+y Right || fail "leave: xdotool failed"
  expect_title leave "morvilka - OUT.DAT - record 9: 6 degrees at 15 degrees, type 0"
  xdotool key Escape || fail "leave: xdotool failed"
  expect_exit_0 leave
  expect_saved leave 3
  start_program leave-twice OUT.DAT
  xdotool key 2 plus 4 ctrl+q ctrl+q || fail "leave-twice: xdotool failed"
  expect_exit_0 leave-twice 4
  [ -z "$(ls -A "$case_dir/work")" ] || fail "leave-twice: the run left files: $(ls -A "$case_dir/work")"
}

# Case box: a save that fails shows its message and the rescue file's name in
# a message box once the window has closed, and the program waits for it.
# Waits until a message box titled $2 shows and sets $box to its window.
# xdotool does not match the UTF-8 name SDL gives the box; xwininfo lists it.
wait_for_box() {
  local name=$1 title=$2
  box=""
  for _ in $(seq 300); do
    box=$(xwininfo -root -tree | grep -F "\"$title\": (" | awk '{ print $1 }' | head -n 1)
    [ -n "$box" ] && return 0
    sleep 0.1
  done
  fail "$name: no message box appeared; the program said: $(cat "$case_dir/stdout" "$case_dir/stderr")"
}

# Waits for the message box of a failed save, titled $2, checks that it came
# after the window closed and that the program waits for it, and closes it
# with Return.
close_box() {
  local name=$1
  wait_for_box "$@"
  [ -z "$(xdotool search --onlyvisible --name '^morvilka - ' 2>/dev/null)" ] ||
    fail "$name: the box came before the window closed"
  still_running "$program_pid" || fail "$name: the program did not wait for the box to be closed"
  xdotool windowfocus --sync "$box" key Return || fail "$name: cannot close the box"
}

# The name holds an escape sequence, which the title shows as \x1B. The
# rescue file's path is longer than a line of the box, so the box breaks it.
case_box() {
  local tmp
  # The state folder's own "morvilka/" makes the path one folder longer.
  tmp="$scratch/box-tmp/$(printf 'm%.0s' $(seq 20))/$(printf 'w%.0s' $(seq 12))"
  mkdir -p "$tmp"
  XDG_STATE_HOME="$tmp" start_program box $'no-such-folder/OUT\e[7m.DAT'
  xdotool key 3 Escape || fail "box: xdotool failed"
  local title='morvilka: the codes were not saved to no-such-folder/OUT\x1B[7m.DAT'
  wait_for_box box "$title"
  # The message names the file, the reason and the rescue file: its lines are broken to fit.
  box_width=$(xwininfo -id "$box" | awk '/Width:/ { print $2 }')
  [ "${box_width:-9999}" -le 640 ] || fail "box: the box is ${box_width:-no} pixels wide, more than 640"
  close_box box "$title"
  grep -q "^The codes were saved to $tmp/morvilka/morvilka-rescue-[A-Za-z0-9]\{6\}\.dat instead" "$case_dir/stderr" ||
    fail "box: standard error does not name the rescue file: $(cat "$case_dir/stderr")"
  expect_exit_0 box 2
  [ "$(cat "$tmp"/morvilka/morvilka-rescue-*.dat)" = "3$(printf '%*s' 189 '' | tr ' ' 0)" ] ||
    fail "box: the rescue file does not hold the codes typed"
}

# Case box-widths: the lines of the box are as wide as their letters, so the
# names are of the widest letters and of the narrowest, one word or many, at
# lengths around those where a line of the message is broken.
case_box_widths() {
  local length="" letters="" name="" run=0 title=""
  for letters in W i 'Wm '; do
    for length in 20 30 33 34 35 36 37 45 60; do
      run=$((run + 1))
      name=$(printf "%${length}s" '' | sed "s/ /$letters/g" | cut -c "1-$length")
      mkdir -p "$scratch/box-widths-tmp-$run"
      TMPDIR="$scratch/box-widths-tmp-$run" start_program "box-widths-$run" "no-such-folder/$name"
      xdotool key Escape || fail "box-widths: xdotool failed"
      title="morvilka: the codes were not saved to no-such-folder/$name"
      wait_for_box box-widths "$title"
      box_width=$(xwininfo -id "$box" | awk '/Width:/ { print $2 }')
      [ "${box_width:-9999}" -le 640 ] ||
        fail "box-widths: for a name of $length of '$letters', the box is ${box_width:-no} pixels wide, more than 640"
      close_box box-widths "$title"
      expect_exit_0 box-widths 2
    done
  done
}

# Case launcher: the desktop entry started from the menus, without a file.
# gio launches it as a desktop does; the morvilka it finds first in PATH
# notes the words and the exit code of the real program, which it starts
# with its streams in files, since a desktop shows them nowhere. With a home
# and a documents folder of the case's own, a new pattern-1.dat in the
# documents folder is edited: the title and a box say where it goes, Return
# closes the box, and Esc saves it there. Without a home folder, a message
# box says what the program needs.
launch_from_menu() {
  local name=$1 home=$2
  case_dir="$scratch/$name"
  mkdir -p "$case_dir/bin"
  cat >"$case_dir/bin/morvilka" <<EOF
#!/bin/sh
printf '[%s]\n' "\$@" >"$case_dir/words"
"$program" "\$@" >"$case_dir/stdout" 2>"$case_dir/stderr"
echo \$? >"$case_dir/exit.tmp" && mv "$case_dir/exit.tmp" "$case_dir/exit"
EOF
  chmod +x "$case_dir/bin/morvilka"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" PATH="$case_dir/bin:$PATH" gio launch "$desktop_entry" ||
    fail "$name: gio cannot launch $desktop_entry"
}

# Waits until the launched program has ended and checks its exit code.
expect_launch_exit() {
  local name=$1 expected=$2
  for _ in $(seq 100); do
    [ -e "$case_dir/exit" ] && break
    sleep 0.1
  done
  [ "$(cat "$case_dir/exit" 2>/dev/null)" = "$expected" ] ||
    fail "$name: exit code [$(cat "$case_dir/exit" 2>/dev/null)], expected $expected; it said: $(cat "$case_dir/stderr")"
}

case_launcher() {
  local home="$scratch/launcher-home" docs="$scratch/launcher-home/Documents"
  mkdir -p "$docs" "$home/.config"
  # shellcheck disable=SC2016 # user-dirs.dirs names $HOME itself
  printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$home/.config/user-dirs.dirs"
  launch_from_menu launcher "$home"
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^morvilka' | head -n 1)
  [ -n "$window" ] || fail "launcher: no window appeared; the program said: $(cat "$case_dir/stderr")"
  [ "$(cat "$case_dir/words")" = "$(printf '[%s]\n' --from-desktop -- '' '')" ] ||
    fail "launcher: the entry passed [$(cat "$case_dir/words")]"
  # Once Return has closed the box, the title names the current position too.
  local title="morvilka - $docs/pattern-1.dat (a new pattern: Esc saves it as $docs/pattern-1.dat; Ctrl+Q twice \
leaves no file) - record 0: 15 degrees at 0 degrees, type 0"
  xdotool windowfocus --sync "$window" key Return || fail "launcher: xdotool failed"
  for _ in $(seq 100); do
    [ "$(xdotool getwindowname "$window")" = "$title" ] && break
    sleep 0.1
  done
  [ "$(xdotool getwindowname "$window")" = "$title" ] ||
    fail "launcher: the title is [$(xdotool getwindowname "$window")], expected [$title]"
  xdotool key 4 Escape || fail "launcher: xdotool failed"
  expect_launch_exit launcher 0
  [ "$(ls -A "$docs")" = pattern-1.dat ] || fail "launcher: the documents folder holds [$(ls -A "$docs")]"
  [ "$(cat "$docs/pattern-1.dat")" = "4$(printf '%*s' 189 '' | tr ' ' 0)" ] ||
    fail "launcher: pattern-1.dat holds [$(cat "$docs/pattern-1.dat")]"

  launch_from_menu launcher-no-home "$scratch/no-such-home"
  wait_for_box launcher-no-home "morvilka did not start"
  # The box shows its lines unbroken, so the program breaks them: it fits a 640-pixel screen.
  box_width=$(xwininfo -id "$box" | awk '/Width:/ { print $2 }')
  [ "${box_width:-9999}" -le 640 ] || fail "launcher-no-home: the box is ${box_width:-no} pixels wide, more than 640"
  [ ! -e "$case_dir/exit" ] || fail "launcher-no-home: the program did not wait for the box to be closed"
  [ "$(cat "$case_dir/stderr")" = "morvilka: cannot start a new pattern: neither a documents folder nor the home \
folder (HOME) was found" ] || fail "launcher-no-home: standard error holds [$(cat "$case_dir/stderr")]"
  xdotool windowfocus --sync "$box" key Return || fail "launcher-no-home: cannot close the box"
  expect_launch_exit launcher-no-home 1
}

# Case sizes: without --scale the window takes the largest whole zoom that
# fits the screen or, where even zoom 1 does not, the largest size with the
# picture's shape; a --scale that does not fit is refused, naming the
# largest that does.
case_sizes() {
  start_program_with size-default OUT.DAT
  expect_window_size size-default "WIDTH=1280 HEIGHT=960"
  start_program_with size-2 --scale=2 OUT.DAT
  expect_window_size size-2 "WIDTH=1280 HEIGHT=960"
  for scale in 3 64; do
    expect_refused "size-$scale" "morvilka: cannot open a window: --scale=$scale needs $((640 * scale))x$((480 * scale)) pixels, and the screen has 1280x1024 free; the largest that fits is --scale=2, which leaving --scale out also picks" "--scale=$scale"
  done
  start_xvfb 640x480
  export DISPLAY="$started_display"
  start_program_with size-640 OUT.DAT
  expect_window_size size-640 "WIDTH=640 HEIGHT=480"
  start_xvfb 600x400
  export DISPLAY="$started_display"
  start_program_with size-600 OUT.DAT
  expect_window_size size-600 "WIDTH=533 HEIGHT=400"
  expect_refused size-600-scale-1 "morvilka: cannot open a window: --scale=1 needs 640x480 pixels, and the screen has 600x400 free; no zoom fits, and leaving --scale out gives a smaller window that does" --scale=1
}

# Case frame: with a window manager on a 640x480 screen, the window and the
# frame around it fit the screen, so the whole chart is visible.
# Starts openbox on $DISPLAY and waits until it manages the screen.
start_openbox() {
  local name=$1
  openbox >"$scratch/openbox-$name.log" 2>&1 &
  xvfb_pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    fail "$name: openbox did not start: $(cat "$scratch/openbox-$name.log")"
}

case_frame() {
  start_xvfb 640x480
  export DISPLAY="$started_display"
  start_openbox frame
  start_program_with frame OUT.DAT
  frame_fits=0
  for _ in $(seq 50); do
    # Left, right, top and bottom, once the window manager has framed the window.
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x "," y "," w "," h }')
    if [ -n "$extents" ]; then
      IFS=, read -r left right top bottom <<<"$extents"
      IFS=, read -r x y w h <<<"$geometry"
      if [ "$((x - left))" -ge 0 ] && [ "$((y - top))" -ge 0 ] && [ "$((x + w + right))" -le 640 ] &&
        [ "$((y + h + bottom))" -le 480 ] && [ "$top" -gt 0 ]; then
        frame_fits=1
        break
      fi
    fi
    sleep 0.1
  done
  [ "$frame_fits" -eq 1 ] || fail "frame: the window ($geometry) with its frame ($extents) does not fit 640x480"
  xdotool windowfocus --sync "$window" key Escape || fail "frame: xdotool failed"
  expect_exit_0 frame
}

# The window's place and size on the screen: X,Y,WIDTH,HEIGHT.
window_geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x "," y "," w "," h }'
}

# Waits until the window has the place and size $2 (X,Y,WIDTH,HEIGHT).
wait_for_geometry() {
  local name=$1 expected=$2
  for _ in $(seq 100); do
    [ "$(window_geometry)" = "$expected" ] && return 0
    sleep 0.1
  done
  fail "$name: the window is at [$(window_geometry)], expected [$expected]"
}

# Types keys (xdotool names) at the window, captures it, and checks the
# capture against a headless session of all the keys typed so far ($3, as
# key codes), by the zoom rule and the picture's place (same_picture.py).
expect_shown_after() {
  local name=$1 xdotool_keys=$2 session_keys=$3 zoom=$4 place=$5 result=""
  # shellcheck disable=SC2086 # one word per key
  [ -z "$xdotool_keys" ] || xdotool key $xdotool_keys || fail "$name: xdotool failed"
  capture_window "$name"
  screenshot_of_keys "$name" "$session_keys"
  result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/keys/keys.png" "$zoom" "$place") ||
    fail "$name: the window does not show the screen: $result"
}

# Case fullscreen: one row per screen. Full screen covers the screen, with
# the chart at a whole zoom, or smooth where a whole zoom would leave more
# than a quarter of it empty; the second F11 gives the window back at the
# place and size it had. Keys typed at each step show in the picture.
case_fullscreen() {
  local row="" name="" manager="" screen="" full_zoom="" full_place=""
  local screen_w=0 screen_h=0 before=""
  # name, window manager, screen, zoom and place of the chart in full screen
  for row in "bare none 1280x1024 2 1280x960+0+32" "openbox openbox 1280x1024 2 1280x960+0+32" \
    "laptop none 1366x768 smooth 1024x768+171+0"; do
    read -r name manager screen full_zoom full_place <<<"$row"
    name="fullscreen-$name"
    start_xvfb "$screen"
    export DISPLAY="$started_display"
    [ "$manager" = none ] || start_openbox "$name"
    start_program "$name" OUT.DAT
    IFS=x read -r screen_w screen_h <<<"$screen"
    if [ "$manager" = none ]; then
      before="$(((screen_w - 640) / 2)),$(((screen_h - 480) / 2)),640,480"
    else
      # Placed centred once the window manager's frame is known (placement.cpp).
      for _ in $(seq 100); do
        extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
        [ -n "$extents" ] && break
        sleep 0.1
      done
      IFS=, read -r left right top bottom <<<"$extents"
      [ "${top:-0}" -gt 0 ] || fail "$name: openbox gave the window no frame ($extents)"
      before="$((left + (screen_w - left - right - 640) / 2)),$((top + (screen_h - top - bottom - 480) / 2)),640,480"
    fi
    wait_for_geometry "$name" "$before"
    expect_shown_after "$name" 3 3 1 640x480+0+0
    xdotool key F11 || fail "$name: xdotool failed"
    wait_for_geometry "$name" "0,0,$screen_w,$screen_h"
    expect_shown_after "$name" "plus 5" 3+5 "$full_zoom" "$full_place"
    xdotool key alt+Return || fail "$name: xdotool failed"
    wait_for_geometry "$name" "$before"
    expect_shown_after "$name" "minus 2" 3+5-2 1 640x480+0+0
    xdotool key Escape || fail "$name: xdotool failed"
    expect_exit_0 "$name"
    expect_saved "$name" 302
  done
}

# Case screen-box: full screen on a 1280x1024 screen shows the chart at zoom 2,
# 32 pixels down. The question after Ctrl+Q lies in a box over screen pixels
# (63, 175) to (576, 304); its button "Go on editing" over (360, 276) to
# (567, 295). What the window shows before the box is kept in before.ppm.
# Waits until every key is taken, captures the window and checks where it
# differs from before.ppm: "none", or the box's rectangle in window pixels.
expect_changed_area() {
  local name=$1 expected=$2 area=""
  capture_window "$name"
  area=$(python3 "$changed_area" "$case_dir/before.ppm" "$case_dir/capture.ppm") ||
    fail "$name: cannot compare the captures"
  [ "$area" = "$expected" ] || fail "$name: the window changed over [$area], expected [$expected]"
}

case_screen_box() {
  local box_area="126 382 1153 641" result=""
  start_xvfb 1280x1024
  export DISPLAY="$started_display"
  start_openbox screen-box
  start_program screen-box OUT.DAT
  xdotool key 3 F11 || fail "screen-box: xdotool failed"
  wait_for_geometry screen-box "0,0,1280,1024"
  capture_window screen-box
  mv "$case_dir/capture.ppm" "$case_dir/before.ppm"
  # The key 5 closes the box and sets nothing.
  xdotool key ctrl+q || fail "screen-box: xdotool failed"
  expect_changed_area screen-box-asked "$box_area"
  xdotool key 5 || fail "screen-box: xdotool failed"
  expect_changed_area screen-box-key none
  xdotool key ctrl+q || fail "screen-box: xdotool failed"
  expect_changed_area screen-box-asked-again "$box_area"
  xdotool mousemove --window "$window" $((2 * 464 + 1)) $((2 * 285 + 1 + 32)) click 1 ||
    fail "screen-box: xdotool failed"
  expect_changed_area screen-box-button none
  xdotool key ctrl+q ctrl+q || fail "screen-box: xdotool failed"
  expect_exit_0 screen-box 4
  [ -z "$(ls -A "$case_dir/work")" ] || fail "screen-box: the run left files: $(ls -A "$case_dir/work")"

  start_program screen-box-esc OUT.DAT
  xdotool key 2 F11 || fail "screen-box-esc: xdotool failed"
  wait_for_geometry screen-box-esc "0,0,1280,1024"
  xdotool key ctrl+q || fail "screen-box-esc: xdotool failed"
  wait_until_waiting_for_key screen-box-esc
  xdotool key Escape || fail "screen-box-esc: xdotool failed"
  expect_exit_0 screen-box-esc
  expect_saved screen-box-esc 2

  # An input that cannot be read: the title's note comes in a box with full
  # screen; Enter closes it, and the window shows the screen.
  mkdir -p "$scratch/screen-box-note/work"
  printf 1111 >"$scratch/screen-box-note/work/OUT.DAT"
  start_program screen-box-note MISSING.DAT OUT.DAT
  xdotool key F11 || fail "screen-box-note: xdotool failed"
  wait_for_geometry screen-box-note "0,0,1280,1024"
  capture_window screen-box-note
  mv "$case_dir/capture.ppm" "$case_dir/before.ppm"
  xdotool key Return || fail "screen-box-note: xdotool failed"
  capture_window screen-box-note
  # The screen of the same names headless, where no box is ever drawn.
  mkdir -p "$case_dir/keys"
  (cd "$case_dir/keys" && "$program" --keys=/dev/null --screenshot=keys.png MISSING.DAT OUT.DAT >/dev/null) ||
    fail "screen-box-note: the headless session failed"
  result=$(python3 "$same_picture" "$case_dir/capture.ppm" "$case_dir/keys/keys.png" 2 1280x960+0+32) ||
    fail "screen-box-note: the window does not show the screen: $result"
  area=$(python3 "$changed_area" "$case_dir/before.ppm" "$case_dir/capture.ppm") ||
    fail "screen-box-note: cannot compare the captures"
  [ "$area" != none ] || fail "screen-box-note: no box showed the note"
  xdotool key ctrl+q ctrl+q || fail "screen-box-note: xdotool failed"
  expect_exit_0 screen-box-note 4
  [ "$(cat "$case_dir/work/OUT.DAT")" = 1111 ] || fail "screen-box-note: OUT.DAT was changed"
}

# Case fit: --scale=fit on a 1366x768 screen takes the largest window with the
# chart's shape, and the chart fills it, smooth; made larger by hand, the
# window shows the chart as large as fits it, still in its shape.
case_fit() {
  start_xvfb 1366x768
  export DISPLAY="$started_display"
  start_program_with fit --scale=fit OUT.DAT
  wait_for_geometry fit "171,0,1024,768"
  expect_shown_after fit "4 plus 6" 4+6 smooth 1024x768+0+0
  xdotool windowsize --sync "$window" 1000 700 || fail "fit: cannot resize the window"
  expect_shown_after fit "" 4+6 smooth 933x700+33+0
  xdotool key Escape || fail "fit: xdotool failed"
  expect_exit_0 fit
  expect_saved fit 406
}

# Case shrunk: windows made smaller than the chart by hand, with its shape
# and narrower, keep every lit pixel of the chart: the axes, the diagonals,
# the circles and the text.
case_shrunk() {
  local size=""
  start_program_with shrunk OUT.DAT
  for size in "500 300 400x300+50+0" "320 400 320x240+0+80"; do
    read -r width height place <<<"$size"
    xdotool windowsize --sync "$window" "$width" "$height" || fail "shrunk: cannot resize the window"
    expect_shown_after "shrunk-${width}x$height" "" "" shrunk "$place"
  done
  xdotool key Escape || fail "shrunk: xdotool failed"
  expect_exit_0 shrunk
}

# Case screen: the window opens on the screen that DISPLAY names, and fits it.
case_screen() {
  start_xvfb 1280x1024 800x600
  export DISPLAY="$started_display.1"
  start_program_with screen OUT.DAT
  xwininfo -root -tree | grep -qF '"morvilka - OUT.DAT - record 0: ' || fail "screen: the window is not on screen 1 of $started_display"
  ! DISPLAY="$started_display.0" xwininfo -root -tree | grep -qF '"morvilka - OUT.DAT - record 0: ' ||
    fail "screen: the window is on screen 0 of $started_display"
  expect_window_size screen "WIDTH=640 HEIGHT=480"
}

# Case destroyed: another client destroys the window; the codes typed before are saved.
case_destroyed() {
  start_program destroyed OUT.DAT
  xdotool key 4 plus 2 || fail "destroyed: xdotool failed"
  wait_until_waiting_for_key destroyed
  python3 "$x_client" destroy "$window" || fail "destroyed: cannot destroy the window"
  expect_exit_0 destroyed 0 10
  expect_saved destroyed 402
  expect_display_lost_line destroyed
}

# Case lost: the X server itself goes away mid-edit; a server of its own.
case_lost() {
  start_xvfb 1280x1024
  lost_xvfb_pid=${xvfb_pids[-1]}
  export DISPLAY="$started_display"
  start_program lost OUT.DAT
  xdotool key 5 plus 6 || fail "lost: xdotool failed"
  wait_until_waiting_for_key lost
  kill -TERM "$lost_xvfb_pid" || fail "lost: cannot end its Xvfb"
  wait "$lost_xvfb_pid" 2>/dev/null
  expect_exit_0 lost 0 10
  expect_saved lost 506
  expect_display_lost_line lost
}

# Case display: without a display, or with one that does not answer, the
# program says so in its own words, and nothing of the libraries' own.
case_display() {
  unused_display=90
  while [ -e "/tmp/.X11-unix/X$unused_display" ] || [ -e "/tmp/.X$unused_display-lock" ]; do
    unused_display=$((unused_display + 1))
  done
  advice="run it on a desktop, or with --display=headless, which needs no display"
  (
    unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR
    expect_refused display-none \
      "morvilka: cannot open a window: no display found (DISPLAY is unset, WAYLAND_DISPLAY is unset); $advice"
  ) || exit 1
  (
    unset WAYLAND_DISPLAY XDG_RUNTIME_DIR
    export DISPLAY=":$unused_display"
    expect_refused display-silent \
      "morvilka: cannot open a window: no display found (DISPLAY=:$unused_display, WAYLAND_DISPLAY is unset); $advice"
  ) || exit 1
  # A Wayland display named, but no XDG_RUNTIME_DIR to find it in.
  (
    unset DISPLAY XDG_RUNTIME_DIR
    export WAYLAND_DISPLAY=wayland-$unused_display
    expect_refused display-wayland-unreachable \
      "morvilka: cannot open a window: no display found (DISPLAY is unset, WAYLAND_DISPLAY=wayland-$unused_display); $advice"
  ) || exit 1
}

"case_${case_name//-/_}"
echo "window test: case $case_name passed"
