#!/usr/bin/env bash
# KF_KEYS=FILE out of process: the demo program takes its keys from a script and shows nothing
# on a terminal; a bad script stops it before it runs; a script that runs out ends it with a
# message and a non-zero status, the virtual screen keeping what it showed.
# Usage: kf_keys_test.sh DEMO_PROGRAM KFSCREEN
set -uo pipefail
demo=$1
kfscreen=$2
source "$(dirname "$0")/../support/e2e_prologue.sh"
fail() {
  echo "FAIL ($case): $*"
  failures=$((failures + 1))
}

# run CASE SCRIPT_TEXT: runs the demo on the script, without a controlling terminal.
run() {
  case=$1
  printf '%s' "$2" >"$work/keys"
  KF_KEYS=$work/keys setsid "$demo" >"$work/out" 2>"$work/err" </dev/null
  status=$?
}
expect() {  # expect STATUS STDERR_TEXT
  [ "$status" -eq "$1" ] || fail "status $status, not $1"
  [ "$(cat "$work/err")" = "$2" ] || fail "stderr: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "something went to stdout"
}
screen_shows() { "$kfscreen" show --plain | grep -qF -- "$1" || fail "the screen does not show: $1"; }

run ran-out $'<Up>\n<PgDn> "x"'
expect 3 "demo: the key script ran out; the program was still waiting for a key"
screen_shows "key 3: 120"

run quit "Q q"
expect 0 ""
screen_shows "key 2: 113"

run ctrl-break "<F1> <Ctrl-C>"
expect 255 ""
screen_shows "^C"
screen_shows "key 1: 187"

rm -f "$KF_ADAPTER"
run bad-token $'<Up>\n  "a b" <Nope> q'
[ "$status" -eq 2 ] || fail "status $status, not 2"
grep -qF "demo: KF_KEYS file $work/keys, line 2: unknown key <Nope>" "$work/err" || fail "stderr: $(cat "$work/err")"
[ ! -e "$KF_ADAPTER" ] || fail "the program ran"

case=missing-file
KF_KEYS=$work/none setsid "$demo" >"$work/out" 2>"$work/err" </dev/null
status=$?
expect 2 "demo: cannot read the KF_KEYS file $work/none: No such file or directory"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all KF_KEYS cases passed"
