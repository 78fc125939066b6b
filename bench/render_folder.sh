#!/usr/bin/env bash
# How long `morvilka --render` takes over a folder of position files: makes
# FILE_COUNT files of varied codes in a temporary folder, renders each one to
# a PNG, first one program at a time, then with xargs -P over every CPU; then
# one at a time to SVG and to PDF; and prints the time of each run and the
# SVG's time per file beside the PNG's (target: at most 1.2 times).
#
#   bench/render_folder.sh [path/to/morvilka] [file-count]   (defaults: build/morvilka, 1000)
#
# The temporary folder is made in TMPDIR (on a tmpfs such as /dev/shm the
# figures leave out the disk's fsync, which the safe save of SVG and PDF
# pictures waits for).
set -euo pipefail

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "${1:-$repo_dir/build/morvilka}")
file_count=${2:-1000}
jobs=$(nproc)

if [[ ! -x "$program" ]]; then
  echo "render_folder.sh: no program at $program (build it first)" >&2
  exit 2
fi

work_dir=$(mktemp -d)
trap 'rm -rf "$work_dir"' EXIT
mkdir "$work_dir/in" "$work_dir/out"

# File n holds the codes (n + record) mod 7, so that no two files draw alike.
for ((n = 0; n < file_count; n++)); do
  codes=""
  for ((record = 0; record < 190; record++)); do
    codes+=$(((n + record) % 7))
  done
  printf '%s' "$codes" >"$work_dir/in/$n.dat"
done

now_ns() { date +%s%N; }

# Prints the elapsed time since $1 (nanoseconds) for $file_count files, and
# keeps the time per file in microseconds in per_file_us.
per_file_us=0
report() {
  local label="$1" started_ns="$2" elapsed_ms=0
  elapsed_ms=$((($(now_ns) - started_ns) / 1000000))
  per_file_us=$((elapsed_ms * 1000 / file_count))
  printf '%-28s %6d ms for %d files (%d.%02d ms per file)\n' "$label" "$elapsed_ms" "$file_count" \
    $((elapsed_ms / file_count)) $((elapsed_ms * 100 / file_count % 100))
}

# Every render must succeed and write its picture, or the figure means nothing.
check_pictures() {
  local extension="$1" count=0
  count=$(find "$work_dir/out" -name "*.$extension" | wc -l)
  if ((count != file_count)); then
    echo "render_folder.sh: $count pictures instead of $file_count" >&2
    exit 1
  fi
  rm -f "$work_dir/out"/*."$extension"
}

# Renders every file to a picture of the extension $1, one program at a time.
render_one_at_a_time() {
  local extension="$1" label="$2" started_ns=0 file=""
  started_ns=$(now_ns)
  for file in *.dat; do
    "$program" --render="../out/${file%.dat}.$extension" "$file" >/dev/null
  done
  report "$label" "$started_ns"
  check_pictures "$extension"
}

cd "$work_dir/in"
render_one_at_a_time png "one at a time"
png_us=$per_file_us

started_ns=$(now_ns)
printf '%s\0' *.dat |
  xargs -0 -P "$jobs" -I{} "$program" --render=../out/{}.png {} >/dev/null
report "xargs -P $jobs" "$started_ns"
check_pictures png

render_one_at_a_time svg "SVG, one at a time"
svg_us=$per_file_us
render_one_at_a_time pdf "PDF, one at a time"
awk -v svg="$svg_us" -v png="$png_us" \
  'BEGIN { printf "SVG / PNG time per file      %.2fx (target <= 1.2x)\n", svg / png }'
