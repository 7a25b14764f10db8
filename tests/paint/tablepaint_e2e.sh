#!/usr/bin/env bash
# tablepaint as a user runs it: the real programs on a private adapter file.
# Usage: tablepaint_e2e.sh TABLEPAINT KFSCREEN TALLMODE
set -euo pipefail
tablepaint=$1 kfscreen=$2 tallmode=$3
source "$(dirname "$0")/../support/e2e_prologue.sh"

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A fresh VGA in the tall mode, so rows 26 and below exist.
fresh_screen() {
  "$kfscreen" reset
  "$tallmode" ON
}

screen_row() { "$kfscreen" show --plain | sed -n "${1}p"; }

run() {  # run EXPECTED_STATUS NAME ARGS...: status into $status, stderr into $work/stderr
  local expected=$1 name=$2
  shift 2
  status=0
  "$@" 2>"$work/stderr" || status=$?
  [ "$status" -eq "$expected" ] || fail "$name: status $status, expected $expected ($(cat "$work/stderr"))"
}

table=$'"T","painted",14,1,3,2,0,0\r\n"S","",15,1,1,4,5,6\r\n'

# An ordinary table is painted and erased.
fresh_screen
printf '%s' "$table" >"$work/ok.dat"
run 0 "ordinary table" "$tablepaint" "$work/ok.dat"
[ ! -e "$work/ok.dat" ] || fail "ordinary table: the file was not erased"
[ "$(screen_row 27)" = "  painted" ] || fail "ordinary table: row 27 is '$(screen_row 27)'"
[ "$(screen_row 29)" = "┌───┐" ] || fail "ordinary table: row 29 is '$(screen_row 29)'"

# A read-only table (no write permission, whoever runs it) is painted but cannot be erased.
fresh_screen
printf '%s' "$table" >"$work/ro.dat"
chmod a-w "$work/ro.dat"
run 5 "read-only table" "$tablepaint" "$work/ro.dat"
[ -e "$work/ro.dat" ] || fail "read-only table: the file is gone"
[ "$(screen_row 27)" = "  painted" ] || fail "read-only table: the screen was not painted"
grep -q "^Runtime error 005 at erase of data table $work/ro.dat\.$" "$work/stderr" ||
  fail "read-only table: report was '$(cat "$work/stderr")'"

# A missing table: one line on the screen, status 0.
fresh_screen
run 0 "missing table" "$tablepaint" "$work/none.dat"
"$kfscreen" show --plain | grep -qxF "ERROR: Data table $work/none.dat not found." ||
  fail "missing table: no message on the screen"

# No argument: the table comes from standard input, which cannot be erased.
fresh_screen
printf '%s' "$table" >"$work/stdin.dat"
run 2 "standard input" "$tablepaint" <"$work/stdin.dat"
[ "$(screen_row 27)" = "  painted" ] || fail "standard input: the screen was not painted"
grep -q "^Runtime error 002 at erase of data table on standard input\.$" "$work/stderr" ||
  fail "standard input: report was '$(cat "$work/stderr")'"

# A table that ends inside a record stays on disk and ends with error 100.
fresh_screen
printf '"T","first",14,1,1,1,0,0\r\n"T","cut",14,1' >"$work/cut.dat"
run 100 "table ending inside a record" "$tablepaint" "$work/cut.dat"
[ -e "$work/cut.dat" ] || fail "table ending inside a record: the file is gone"
[ "$(screen_row 26)" = "first" ] || fail "table ending inside a record: row 26 is '$(screen_row 26)'"

# A FIFO named as the table is painted from but never erased; the screen says why.
fresh_screen
mkfifo "$work/table.fifo"
printf '%s' "$table" >"$work/table.fifo" &
run 0 "FIFO" timeout 20 "$tablepaint" "$work/table.fifo"
wait
[ -p "$work/table.fifo" ] || fail "FIFO: the FIFO is gone"
[ "$(screen_row 27)" = "  painted" ] || fail "FIFO: the screen was not painted"
# The line may run on to a second row.
"$kfscreen" show --plain | head -n 2 | tr -d '\n' |
  grep -qF "Data table $work/table.fifo is not erased: it is not a regular file." ||
  fail "FIFO: no reason on the screen"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all tablepaint end-to-end checks passed"
