#!/usr/bin/env bash
# End to end in tmux: a full-screen program drawn in a real terminal, driven by keys as a
# person would, and the terminal sane afterwards whichever way the program ended (its end,
# Ctrl-C, a run-time error, SIGTERM, SIGHUP, SIGINT from outside, a crash).
# With the editor's path as well, the editor gets a short run too.
# Usage: tmux_test.sh DEMO_PROGRAM [KFEDIT]
set -euo pipefail
demo=$(readlink -f "$1")
kfedit=${2:+$(readlink -f "$2")}
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_commands tmux
socket=kf-test-$$
tm() { tmux -L "$socket" -f /dev/null "$@"; }
at_exit 'tm kill-server 2>/dev/null'
fail() {
  echo "FAIL ($case): $*"
  echo "--- the screen:"
  tm capture-pane -p -t "$case" 2>/dev/null || true
  failures=$((failures + 1))
}

# The pane's shell records the terminal's settings, runs the program, records them again.
cat >"$work/run.sh" <<SCRIPT
cd "$work"
stty -a >stty.before
# The C locale: the screen comes out right whatever the user's locale is.
LC_ALL=C KF_ADAPTER="$work/adapter" "\$@" >stdout.txt &
echo \$! >pid
wait \$!
echo "status=\$?" >status
stty -a >stty.after
echo DEMO-ENDED
exec sleep 600
SCRIPT

screen_shows() { tm capture-pane -p -t "$case" | grep -qF -- "$1"; }
wait_for() {
  for _ in $(seq 1 200); do
    screen_shows "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed: $1"
  return 1
}
flags() { tm display -p -t "$case" "$1"; }

start() {  # start CASE [PROGRAM [TEXT_OF_ITS_FIRST_SCREEN]]
  case=$1
  rm -f "$work"/status "$work"/pid "$work"/stty.* "$work"/stdout.txt
  # A session for each case: the ones before stay until the end, each its shell asleep.
  tm new-session -d -s "$case" -x 100 -y 30 "sh $work/run.sh ${2:-$demo}"
  wait_for "${3:-kf terminal demo}"
}

# The program has ended with a status among `statuses`; the terminal must be as it was before.
expect_end() {
  local statuses=$1
  wait_for DEMO-ENDED || return 0
  local status
  status=$(sed 's/^status=//' "$work/status")
  [[ " $statuses " == *" $status "* ]] || fail "ended with status $status, not $statuses"
  diff "$work/stty.before" "$work/stty.after" >/dev/null || fail "stty settings differ: $(diff "$work/stty.before" "$work/stty.after")"
  local state
  state=$(flags 'cursor=#{cursor_flag} mouse=#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag} alternate=#{alternate_on} wrap=#{wrap_flag}')
  [ "$state" = "cursor=1 mouse=000 alternate=0 wrap=1" ] || fail "terminal left as $state"
  [ ! -s "$work/stdout.txt" ] || fail "the program wrote to stdout"
}

press() {  # press KEY EXPECTED_CODE
  count=$((count + 1))
  tm send-keys -t "$case" "$1"
  wait_for "key $count: $2" || true
}
press_bytes() {  # press_bytes EXPECTED_CODE HEX...
  local code=$1
  shift
  count=$((count + 1))
  tm send-keys -t "$case" -H "$@"
  wait_for "key $count: $code" || true
}

start keys
count=0
[ "$(flags '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_x},#{cursor_y}')" = "1 1 1 4,9" ] ||
  fail "while running: $(flags '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_x},#{cursor_y}')"
screen_shows "╔══════════════════════╗" || fail "no frame in code page 437"
tm capture-pane -e -p -t "$case" | grep -q $'\e\\[93m\e\\[44m╔' || fail "the frame is not yellow on blue"
press Up 200
press Down 208
press Left 203
press Right 205
press PPage 201
press NPage 209
press Home 199
press End 207
press IC 210
press DC 211
press F1 187
press F10 196
press M-x 173
press Escape 27
press BSpace 8
press Enter 13
press Tab 9
press_bytes 131 1b 5b 3c 33 35 3b 31 30 3b 35 4d 1b 5b 3c 33 35 3b 31 31 3b 35 4d  # mouse right a cell
count=$((count + 1))                                                             # mouse left a cell, then
press_bytes 132 1b 5b 3c 32 3b 31 30 3b 35 4d                                    # the right button
press g 103
screen_shows "glyph: A" || fail "a glyph loaded into block 1 does not show as its nearest character"
tm resize-window -t "$case" -x 60 -y 20
wait_for "This terminal is 60 x 20; demo needs 80 x 25." || true
tm resize-window -t "$case" -x 100 -y 30
wait_for "kf terminal demo" || true
screen_shows "key $count: 103" || fail "the screen was not drawn again after the resize"
tm send-keys -t "$case" C-c
expect_end 255

start quit
tm send-keys -t "$case" q
expect_end 0

start run-time-error
tm send-keys -t "$case" e
expect_end 100
screen_shows "Runtime error 100 at demo." || fail "the run-time error report is not on the restored screen"

for signal in TERM HUP INT; do
  start "SIG$signal"
  kill -s "$signal" "$(cat "$work/pid")"
  case $signal in TERM) expect_end 143 ;; HUP) expect_end 129 ;; INT) expect_end 255 ;; esac
done

# 1: under a sanitizer, whose report the signal goes on to once the terminal is back.
# Stopped from an interactive shell's job control, the terminal is the shell's while the
# program sleeps; brought back with fg, the screen comes back whole.
case=SIGTSTP
tm new-session -d -s "$case" -x 100 -y 30 "bash --norc --noprofile -i"
tm send-keys -t "$case" "cd $work && KF_ADAPTER=$work/adapter $demo" Enter
wait_for "kf terminal demo" || true
shell=$(flags '#{pane_pid}')
kill -s TSTP "$(pgrep -P "$shell")"
for _ in $(seq 1 100); do [ "$(flags '#{alternate_on}')" = 0 ] && break; sleep 0.05; done
[ "$(flags '#{alternate_on} #{mouse_any_flag}')" = "0 0" ] || fail "stopped, the terminal is still taken: $(flags '#{alternate_on} #{mouse_any_flag}')"
tm send-keys -t "$case" fg Enter
wait_for "kf terminal demo" || true
tm send-keys -t "$case" Up
wait_for "key 1: 200" || true
tm send-keys -t "$case" q
for _ in $(seq 1 100); do pgrep -P "$shell" >/dev/null || break; sleep 0.05; done
! pgrep -P "$shell" >/dev/null || fail "the program did not end after fg and q"
[ "$(flags '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')" = "0 0 1" ] || fail "after fg and q: $(flags '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')"

start SIGSEGV
tm send-keys -t "$case" s
expect_end "139 1"

start SIGABRT
tm send-keys -t "$case" a
expect_end 134

start fault
tm send-keys -t "$case" n
expect_end "139 1"

# A key script on a terminal: no full screen, the keys from the script.
printf '<Up> <Down>' >"$work/keys"
start key-script "env KF_KEYS=$work/keys $demo" DEMO-ENDED
expect_end 3
screen_shows "the key script ran out" || fail "no message that the script ran out"
! screen_shows "kf terminal demo" || fail "a scripted run drew on the terminal"

if [ -n "$kfedit" ]; then
  # Ctrl-Z in the editor (raw mode gives it as a byte) suspends it as the shell's job control
  # would; fg brings the whole screen back.
  case=ctrl-z
  tm new-session -d -s "$case" -x 100 -y 30 "bash --norc --noprofile -i"
  tm send-keys -t "$case" "cd $work && KF_ADAPTER=$work/adapter $kfedit" Enter
  wait_for "RU-Dadu 1.00" || true
  shell=$(flags '#{pane_pid}')
  tm send-keys -t "$case" C-z
  for _ in $(seq 1 100); do [ "$(flags '#{alternate_on}')" = 0 ] && break; sleep 0.05; done
  [ "$(flags '#{alternate_on} #{mouse_any_flag}')" = "0 0" ] || fail "after Ctrl-Z the terminal is still taken: $(flags '#{alternate_on} #{mouse_any_flag}')"
  wait_for "Stopped" || true
  tm send-keys -t "$case" fg Enter
  wait_for "Commands: Copy Goto Load Preview Save Quit" || true
  screen_shows "Current Character  :  32 ( )" || fail "after fg the editor's screen is not whole"
  tm send-keys -t "$case" NPage
  wait_for "Current Character  :  33 (!)" || true
  tm send-keys -t "$case" q y
  for _ in $(seq 1 100); do pgrep -P "$shell" >/dev/null || break; sleep 0.05; done
  ! pgrep -P "$shell" >/dev/null || fail "the editor did not end after fg, q and y"
  [ "$(flags '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')" = "0 0 1" ] || fail "after fg and quitting: $(flags '#{alternate_on} #{mouse_any_flag} #{cursor_flag}')"

  start kfedit "$kfedit" "RU-Dadu 1.00"
  tm send-keys -t "$case" NPage
  wait_for "Current Character  :  33 (!)" || true
  tm send-keys -t "$case" Right Down
  wait_for "Cursor Position    : 2, 2" || true
  [ "$(flags '#{cursor_x},#{cursor_y}')" = "11,6" ] || fail "the cursor is not on the grid: $(flags '#{cursor_x},#{cursor_y}')"
  tm send-keys -t "$case" C-c
  expect_end 255
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all terminal cases passed"
