#!/usr/bin/env bash
# Time per file of `morvilka --diff A B` and `morvilka --summary=- A` over
# FILE_COUNT files, beside the floor program (read_floor.c) that only reads
# the same files. Each loop runs five times; the median is printed, one
# "name milliseconds-per-file" line each, for run_all.sh.
#
#   bench/patterns.sh path/to/morvilka path/to/read_floor [file-count]   (default 1000)
set -euo pipefail

program=$(realpath "$1")
floor=$(realpath "$2")
file_count=${3:-1000}
work_dir=$(mktemp -d)
trap 'rm -rf "$work_dir"' EXIT

# File n holds the codes (n + record) mod 7; its partner differs in every
# seventh record, so that every diff has rows to write.
for ((n = 0; n < file_count; n++)); do
  awk -v n="$n" 'BEGIN { for (r = 0; r < 190; ++r) printf "%d", (n + r) % 7 }' >"$work_dir/$n.a"
  awk -v n="$n" 'BEGIN { for (r = 0; r < 190; ++r) printf "%d", (r % 7 == 0) ? (n + r + 1) % 7 : (n + r) % 7 }' \
    >"$work_dir/$n.b"
done

now_ns() { date +%s%N; }

# loop_ns ONE COMMAND...: runs COMMAND with A and B (with A only when ONE is 1)
# for every file; prints the nanoseconds per file.
loop_ns() {
  local one=$1 started=0 n=0
  shift
  started=$(now_ns)
  for ((n = 0; n < file_count; n++)); do
    if ((one)); then
      "$@" "$work_dir/$n.a" >/dev/null || [[ $? == 1 ]]
    else
      "$@" "$work_dir/$n.a" "$work_dir/$n.b" >/dev/null || [[ $? == 1 ]]
    fi
  done
  echo $((($(now_ns) - started) / file_count))
}

# The four loops take turns, five rounds, so that a change in the machine's
# load falls on all of them alike; each figure is the median of its rounds.
declare -A times=()
for ((round = 0; round < 5; round++)); do
  times[diff_ms]+="$(loop_ns 0 "$program" --diff) "
  times[diff_floor_ms]+="$(loop_ns 0 "$floor") "
  times[summary_ms]+="$(loop_ns 1 "$program" --summary=-) "
  times[summary_floor_ms]+="$(loop_ns 1 "$floor") "
done
for name in diff_ms diff_floor_ms summary_ms summary_floor_ms; do
  echo "$name $(tr ' ' '\n' <<<"${times[$name]}" | sed '/^$/d' | sort -n | sed -n 3p | awk '{ printf "%.3f", $1 / 1e6 }')"
done
