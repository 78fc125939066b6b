#!/usr/bin/env bash
# Time per file of `morvilka --diff A B` and `morvilka --summary=- A` over
# FILE_COUNT files, beside the floor program (read_floor.c) that only reads
# the same files. Each loop runs three times; the median is printed, one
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

# ms_per_file COMMAND...: runs COMMAND with A and B (or only A when it ends in
# "--one") for every file, three times; prints the median per file.
ms_per_file() {
  local -a times=()
  local started=0 run=0 n=0
  local one=0
  if [[ "${*: -1}" == "--one" ]]; then
    one=1
    set -- "${@:1:$#-1}"
  fi
  for ((run = 0; run < 3; run++)); do
    started=$(now_ns)
    for ((n = 0; n < file_count; n++)); do
      if ((one)); then
        "$@" "$work_dir/$n.a" >/dev/null || [[ $? == 1 ]]
      else
        "$@" "$work_dir/$n.a" "$work_dir/$n.b" >/dev/null || [[ $? == 1 ]]
      fi
    done
    times+=("$((($(now_ns) - started) / file_count))")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 2p | awk '{ printf "%.3f\n", $1 / 1e6 }'
}

echo "diff_ms $(ms_per_file "$program" --diff)"
echo "diff_floor_ms $(ms_per_file "$floor")"
echo "summary_ms $(ms_per_file "$program" --summary=- --one)"
echo "summary_floor_ms $(ms_per_file "$floor" --one)"
