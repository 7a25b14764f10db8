#!/usr/bin/env bash
# Times linecount, kfload and fontreset as whole processes against /bin/true and prints the
# ratios: a tool should do its work in about the time a process takes to start.
# Usage: bench/tools/bench_tools.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
head -c 4096 /dev/urandom > "$work/set.fnt"
"$build/kfscreen/kfscreen" reset

# Median wall time of one run, in microseconds, over $runs runs.
median_us() {
  local samples=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" </dev/null >/dev/null 2>&1
    end=$(date +%s%N)
    samples+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${samples[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

base=$(median_us /bin/true)
printf '%-28s %8s us\n' "/bin/true" "$base"
worst=0
for tool in "$build/tools/display/linecount" \
            "$build/tools/load/kfload $work/set.fnt 0 255" \
            "$build/tools/load/fontreset"; do
  # shellcheck disable=SC2086
  t=$(median_us $tool)
  ratio=$(awk -v t="$t" -v b="$base" 'BEGIN { printf "%.2f", t / b }')
  printf '%-28s %8s us   ratio %s\n' "$(basename "${tool%% *}")" "$t" "$ratio"
done
