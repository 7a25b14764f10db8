# For the tests that drive a real program in an 80x25 tmux terminal as a person would. Source it
# after e2e_prologue.sh. start_pane runs the program in $work and leaves its status in $work/status and the terminal's settings from
# before and after in $work/stty.before and $work/stty.after.
socket=kf-pane-$$
pane=kf
tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
at_exit 'tm kill-server 2>/dev/null'

screen() { tm capture-pane -p -t "$pane"; }
keys() { tm send-keys -t "$pane" "$@"; }
fail() {
  echo "FAIL: $*"
  echo "--- the terminal shows:"
  screen
  exit 1
}

start_pane() {  # LABEL PROGRAM ARGS...: "LABEL has ended" shows once the program has ended
  ended_line="$1 has ended"
  shift
  {
    echo "cd \"$work\""
    echo "export KF_ADAPTER=\"$KF_ADAPTER\""
    echo "stty -g > stty.before"
    printf '%q ' "$@"
    echo
    echo 'echo $? > status'
    echo 'stty -g > stty.after'
    echo "echo \"$ended_line\""
    echo 'exec sleep 600'
  } >"$work/pane.sh"
  tm new-session -d -s "$pane" -x 80 -y 25 "bash $work/pane.sh"
}

wait_for() {  # TEXT: waits up to ten seconds for TEXT on the terminal
  for ((i = 0; i < 100; i++)); do
    screen | grep -qF -- "$1" && return 0
    [ -e "$work/status" ] && [ "$1" != "$ended_line" ] && fail "the program ended before showing \"$1\""
    sleep 0.1
  done
  fail "never saw \"$1\""
}
