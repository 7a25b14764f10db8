#!/usr/bin/env bash
# Ending signals sent to a real kfedit in the middle of its work.
# 1. A scripted run that does nothing but save (most of its time is spent between the new file's
#    creation and its rename) gets SIGTERM, SIGHUP or a double SIGINT at a random moment: no
#    temporary file may be left, and the font file must be whole.
# 2. kfedit in a terminal (tmux) gets SIGTERM while Preview waits for its key: the card must be
#    as Preview found it (block specifier and font block 1), on a fresh card and after kfload.
# Usage: kfedit_signals_test.sh KFEDIT KFSCREEN KFLOAD
set -euo pipefail
kfedit=$(realpath "$1")
kfscreen=$(realpath "$2")
kfload=$(realpath "$3")
rounds_per_signal=${KF_SIGNAL_ROUNDS:-12}
time_limit=60  # seconds for the first half, whatever the machine's load

source "$(dirname "$0")/../support/e2e_prologue.sh"
socket=kf-sig-$$
tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
at_exit 'tm kill-server 2>/dev/null'
fail() {
  echo "FAIL: $*"
  exit 1
}

cd "$work"
"$kfscreen" reset
"$kfscreen" font 0 font.fnt
cp font.fnt expected.fnt
for ((i = 0; i < 3000; i++)); do printf 'S <Enter> '; done >saves.keys

temp_files() { find "$work" -maxdepth 1 -name '.font.fnt.kfedit-*' | wc -l; }

rounds=0 left=0 ended_by_signal=0 tally=""
start=$SECONDS
for sig in TERM HUP INT; do
  left_before=$left
  for ((r = 0; r < rounds_per_signal && SECONDS - start < time_limit; r++)); do
    KF_KEYS=saves.keys "$kfedit" font.fnt 2>/dev/null &
    pid=$!
    sleep "0.$((RANDOM % 30 + 5))"
    kill -"$sig" "$pid" 2>/dev/null || true
    # The first Ctrl-C is Ctrl-Break, acted on at the next key read; the second ends the program.
    [ "$sig" = INT ] && kill -INT "$pid" 2>/dev/null || true
    status=0
    wait "$pid" || status=$?
    rounds=$((rounds + 1))
    [ "$status" -gt 128 ] && [ "$status" -ne 255 ] && ended_by_signal=$((ended_by_signal + 1))
    n=$(temp_files)
    if [ "$n" -gt 0 ]; then
      left=$((left + 1))
      find "$work" -maxdepth 1 -name '.font.fnt.kfedit-*' -delete
    fi
    cmp -s font.fnt expected.fnt || fail "SIG$sig round $r: font.fnt is not whole"
  done
  tally+=" SIG$sig:$((left - left_before))/$r"
done
echo "saves interrupted: $rounds rounds ($ended_by_signal ended by the signal), temporary files left in $left ($tally )"
[ "$left" -eq 0 ] || fail "a temporary file was left in $left of $rounds rounds"

if ! command -v tmux >/dev/null; then
  echo "PASS (the Preview part skipped: tmux is not installed)"
  exit 0
fi

# The second half: SIGTERM during Preview.
"$kfscreen" font 0 rom.fnt
printf 'x%.0s' {1..4096} >edited.fnt # a set unlike any the card holds
screen() { tm capture-pane -p -t ed; }
wait_for() {
  for ((i = 0; i < 100; i++)); do
    screen 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never saw \"$1\""
}
preview_then_term() {
  cat >pane.sh <<PANE
cd "$work"
export KF_ADAPTER="$KF_ADAPTER"
bash -c 'echo \$\$ > pid; exec "\$0" edited.fnt' "$kfedit"
echo \$? > status
exec sleep 600
PANE
  rm -f pid status
  tm new-session -d -s ed -x 80 -y 25 "bash $work/pane.sh"
  wait_for "Commands: Copy Goto Load Preview Save Quit"
  tm send-keys -t ed p
  wait_for "Press any key to continue..."
  kill -TERM "$(cat pid)"
  for ((i = 0; i < 100; i++)); do
    [ -s status ] && break
    sleep 0.1
  done
  [ "$(cat status 2>/dev/null)" = 143 ] || fail "kfedit did not end by SIGTERM (status: $(cat status 2>/dev/null))"
  tm kill-server
}

for before in fresh kfload; do
  "$kfscreen" reset
  [ "$before" = kfload ] && "$kfload" rom.fnt 0 255
  "$kfscreen" info | grep '^block_specifier=' >specifier.before
  "$kfscreen" font 1 block1.before
  preview_then_term
  "$kfscreen" info | grep '^block_specifier=' >specifier.after
  "$kfscreen" font 1 block1.after
  cmp -s specifier.before specifier.after ||
    fail "$before card: $(cat specifier.before) before Preview, $(cat specifier.after) after SIGTERM"
  cmp -s block1.before block1.after || fail "$before card: font block 1 was left changed"
done
echo "PASS"
