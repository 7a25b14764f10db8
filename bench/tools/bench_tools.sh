#!/usr/bin/env bash
# Times the command-line tools as whole processes against /bin/true and against an empty C++
# program (bench/tools/empty_program, libstdc++ alone) and prints both ratios: a tool should
# do its work in about the time a C++ process takes to start. The shared libraries each one
# loads follow, since loading them is most of a start.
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
empty=$(median_us "$build/bench/tools/empty_program")
printf '%-28s %8s us\n' "/bin/true" "$base"
printf '%-28s %8s us   ratio %.2f\n' "empty C++ program" "$empty" \
  "$(awk -v t="$empty" -v b="$base" 'BEGIN { print t / b }')"
for tool in "$build/tools/display/linecount" \
            "$build/tools/display/tallmode" \
            "$build/tools/display/adaptercheck" \
            "$build/tools/load/kfload $work/set.fnt 0 255" \
            "$build/tools/load/fontreset" \
            "$build/tools/convert/kfconvert --version"; do
  # shellcheck disable=SC2086
  t=$(median_us $tool)
  printf '%-28s %8s us   ratio %s   to the empty C++ program %s\n' "$(basename "${tool%% *}")" "$t" \
    "$(awk -v t="$t" -v b="$base" 'BEGIN { printf "%.2f", t / b }')" \
    "$(awk -v t="$t" -v b="$empty" 'BEGIN { printf "%.2f", t / b }')"
done
echo "shared libraries loaded:"
for program in bench/tools/empty_program tools/display/linecount tools/display/tallmode \
               tools/display/adaptercheck tools/load/kfload tools/load/fontreset \
               tools/paint/tablepaint tools/convert/kfconvert; do
  printf '  %-14s %s\n' "$(basename "$program")" \
    "$(ldd "$build/$program" | awk '$1 !~ /^(linux-vdso|\/lib64)/ { printf "%s ", $1 }')"
done
