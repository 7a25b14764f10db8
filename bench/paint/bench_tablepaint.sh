#!/usr/bin/env bash
# Paints a data table of a million records (default) on a private tall-mode adapter and prints
# the time against `wc -l` on the same bytes and the peak memory, for that table and for one a
# tenth its size (memory must not grow with the table). Prints figures; passes or fails nothing.
# Usage: bench_tablepaint.sh [BUILD_DIR] [RECORDS]
set -euo pipefail
build=${1:-build}
records=${2:-1000000}
tablepaint=$build/tools/paint/tablepaint
kfscreen=$build/kfscreen/kfscreen
tallmode=$build/tools/display/tallmode
for tool in "$tablepaint" "$kfscreen" "$tallmode"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (scripts/build.sh $build)" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "needs GNU time (Debian package time) for the peak memory" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
"$kfscreen" reset
"$tallmode" ON

# Every command, colours and keep-colours, rows 1 to 25 below the standard screen.
make_table() {
  awk -v n="$1" 'BEGIN {
    ORS = "\r\n"
    for (i = 0; i < n; i++) {
      x = i % 60 + 1; y = i % 23 + 1; fg = i % 15 + 1; bg = (i % 3 == 0) ? 0 : i % 7 + 1
      k = i % 6
      if (k == 0) printf "\"T\",\"record %d of the table\",%d,%d,%d,%d,0,0%s", i, fg, bg, x, y, ORS
      else if (k == 1) printf "\"E\",\"centred text %d\",%d,%d,0,%d,0,0%s", i, fg, bg, y, ORS
      else if (k == 2) printf "\"S\",\"\",%d,%d,%d,%d,%d,%d%s", fg, bg, x, y, x + 12, y + 2, ORS
      else if (k == 3) printf "\"D\",\"\",%d,%d,%d,%d,%d,%d%s", fg, bg, x, y, x + 8, y + 1, ORS
      else if (k == 4) printf "\"C\",\"\",%d,%d,%d,%d,%d,%d%s", fg, bg, x, y, x + 4, y + 1, ORS
      else printf "\"X\",\"not drawn\",%d,%d,%d,%d,%d,%d%s", fg, bg, x, y, x, y, ORS
    }
  }'
}

# One run of "$@" on a fresh copy of $work/table.dat, in nanoseconds. The copy is a new file
# each time: one copied over the last (which wc -l leaves, tablepaint erases) is written back
# at once by ext4 when truncated and rewritten, and the program after it pays for that.
run_ns() {
  local start end
  rm -f "$work/run.dat"
  cp "$work/table.dat" "$work/run.dat"
  start=$(date +%s%N)
  "$@" "$work/run.dat" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

# Best wall times of wc -l and tablepaint over nine rounds, the two side by side in each round
# so that a busy moment of the machine slows both alike.
best_pair() {
  local best_wc="" best_tp="" t
  for _ in 1 2 3 4 5 6 7 8 9; do
    t=$(run_ns wc -l)
    if [ -z "$best_wc" ] || [ "$t" -lt "$best_wc" ]; then best_wc=$t; fi
    t=$(run_ns "$tablepaint")
    if [ -z "$best_tp" ] || [ "$t" -lt "$best_tp" ]; then best_tp=$t; fi
  done
  awk -v w="$best_wc" -v t="$best_tp" 'BEGIN { printf "%.4f %.4f\n", w / 1e9, t / 1e9 }'
}

peak_kib() {
  rm -f "$work/run.dat"
  cp "$work/table.dat" "$work/run.dat"
  /usr/bin/time -f %M -o "$work/peak" "$tablepaint" "$work/run.dat" >/dev/null
  cat "$work/peak"
}

make_table "$records" >"$work/table.dat"
bytes=$(stat -c %s "$work/table.dat")
cat "$work/table.dat" >/dev/null  # both read it from the page cache
read -r wc_s tp_s < <(best_pair)
peak=$(peak_kib)
make_table $((records / 10)) >"$work/table.dat"
small_peak=$(peak_kib)

awk -v r="$records" -v b="$bytes" -v w="$wc_s" -v t="$tp_s" -v p="$peak" -v sp="$small_peak" 'BEGIN {
  printf "table:            %d records, %.1f MiB\n", r, b / 1048576
  printf "wc -l:            %.3f s\n", w
  printf "tablepaint:       %.3f s (%.1f MiB/s, %.0f records/s)\n", t, b / 1048576 / (t > 0 ? t : 0.001), r / (t > 0 ? t : 0.001)
  printf "ratio:            %.1f x wc -l\n", t / (w > 0 ? w : 0.001)
  printf "peak memory:      %.1f MiB (%d records), %.1f MiB (%d records)\n", p / 1024, r, sp / 1024, r / 10
}'
