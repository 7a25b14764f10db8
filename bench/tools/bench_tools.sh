#!/usr/bin/env bash
# Times the command-line tools as whole processes against /bin/true and against an empty C++
# program (bench/tools/empty_program, libstdc++ alone) and prints both ratios: a tool should
# do its work in about the time a C++ process takes to start. The instructions each executes
# (where valgrind is installed) and the shared libraries each loads follow: loading them is
# most of a start.
# Usage: bench/tools/bench_tools.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
head -c 4096 /dev/urandom > "$work/set.fnt"
"$build/kfscreen/kfscreen" reset

# The wall time of one run in microseconds over $runs runs, as "MEDIAN FAST": FAST is the
# tenth fastest in a hundred, which a busy machine disturbs less than the median. The clock is
# bash's own, so no process is started to read it.
times_us() {
  local samples=()
  for ((i = 0; i < runs; i++)); do
    local start=${EPOCHREALTIME/[.,]/}
    "$@" </dev/null >/dev/null 2>&1
    local end=${EPOCHREALTIME/[.,]/}
    samples+=($((end - start)))
  done
  printf '%s\n' "${samples[@]}" | sort -n |
    awk -v n="$runs" '{ t[NR] = $1 } END { print t[int(n / 2) + 1], t[int(n / 10) + 1] }'
}
ratio() { awk -v t="$1" -v b="$2" 'BEGIN { printf "%.2f", t / b }'; }

read -r base base_fast < <(times_us /bin/true)
read -r empty empty_fast < <(times_us "$build/bench/tools/empty_program")
printf '%-18s %14s %14s %18s\n' "" "median us" "fast tenth us" "to empty C++ (fast)"
printf '%-18s %14s %14s\n' "/bin/true" "$base" "$base_fast"
printf '%-18s %14s %14s %18s\n' "empty C++ program" "$empty" "$empty_fast" "1.00"
for tool in "$build/tools/display/linecount" \
            "$build/tools/display/tallmode" \
            "$build/tools/display/adaptercheck" \
            "$build/tools/load/kfload $work/set.fnt 0 255" \
            "$build/tools/load/fontreset" \
            "$build/tools/convert/kfconvert --version"; do
  # shellcheck disable=SC2086
  read -r t t_fast < <(times_us $tool)
  printf '%-18s %14s %14s %18s\n' "$(basename "${tool%% *}")" "$t ($(ratio "$t" "$empty"))" \
    "$t_fast" "$(ratio "$t_fast" "$empty_fast")"
done
# Instructions executed, counted by valgrind: the same on every run, however busy the machine.
if command -v valgrind >/dev/null; then
  instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" </dev/null 2>&1 >/dev/null |
      sed -n 's/.*Collected : //p'
  }
  floor=$(instructions "$build/bench/tools/empty_program")
  echo "instructions executed (valgrind), and to the empty C++ program:"
  printf '  %-16s %10s\n' "empty C++ program" "$floor"
  for tool in "$build/tools/display/linecount" "$build/tools/display/tallmode" \
              "$build/tools/display/adaptercheck" "$build/tools/load/kfload $work/set.fnt 0 255" \
              "$build/tools/load/fontreset" "$build/tools/convert/kfconvert --version"; do
    # shellcheck disable=SC2086
    n=$(instructions $tool)
    printf '  %-16s %10s   %s\n' "$(basename "${tool%% *}")" "$n" "$(ratio "$n" "$floor")"
  done
fi
echo "shared libraries loaded:"
for program in bench/tools/empty_program tools/display/linecount tools/display/tallmode \
               tools/display/adaptercheck tools/load/kfload tools/load/fontreset \
               tools/paint/tablepaint tools/convert/kfconvert; do
  printf '  %-14s %s\n' "$(basename "$program")" \
    "$(ldd "$build/$program" | awk '$1 !~ /^(linux-vdso|\/lib64)/ { printf "%s ", $1 }')"
done
