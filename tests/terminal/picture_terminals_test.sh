#!/usr/bin/env bash
# The card's pictures in real terminals under Xvfb, screenshots compared pixel by pixel with
# kfscreen png (compare_shot.py): xterm -ti vt340 for sixel, kitty (Mesa's software renderer)
# for the kitty graphics protocol. Each picture is checked after a run of changes sent as only
# what changed. Skipped (77) when the terminal cannot start here.
# usage: picture_terminals_test.sh xterm|kitty BUILD_DIR
set -euo pipefail
which=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# Before the prologue, which would leave its directory behind the exec into xvfb-run.
skip() { echo "SKIP: $*"; exit 77; }
command -v xvfb-run >/dev/null || skip "no xvfb-run (Debian's xvfb)"
command -v "$which" >/dev/null || skip "no $which"
for tool in xdotool xwd xwdtopnm pnmtopng script; do command -v $tool >/dev/null || skip "no $tool"; done
if [ -z "${KF_INSIDE_XVFB:-}" ]; then
  KF_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "$0" "$@"
fi
source "$here/../support/e2e_prologue.sh"
term_pid=
at_exit '[ -z "$term_pid" ] || kill "$term_pid" 2>/dev/null'
kfscreen=$build/kfscreen/kfscreen
kfedit=$build/editor/kfedit
kfdraw=$build/draw/kfdraw
compare="python3 $here/compare_shot.py"
"$kfscreen" reset
"$kfscreen" font 0 "$work/rom.fnt"
"$kfscreen" put 2 3 1E "kfscreen show --kitty"  # something to see before the programs run
failed=0

wait_for() {  # wait_for WHAT COMMAND...
  local what=$1
  shift
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "never happened: $what"
  return 1
}
window=
start() {  # start TERMINAL-COMMAND...: the terminal's window, focused
  "$@" &
  term_pid=$!
  window=
  for _ in $(seq 1 100); do
    window=$(xdotool search --class "$which" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$term_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || return 1
  sleep 1.5
  # A terminal may open a window of its own for a moment first: the one mapped now.
  window=$(xdotool search --onlyvisible --class "$which" 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] || return 1
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  sleep 0.5
}
stop() {
  kill "$term_pid" 2>/dev/null || true
  wait "$term_pid" 2>/dev/null || true
  term_pid=
}
shot() {
  local dump="$work/shot.xwd"
  if ! xwd -id "$window" -silent >"$dump" 2>/dev/null; then
    window=$(xdotool search --onlyvisible --class "$which" 2>/dev/null | tail -n 1 || true)
    xwd -id "$window" -silent >"$dump"
  fi
  xwdtopnm <"$dump" 2>/dev/null | pnmtopng >"$1"
}
keys() { for key in "$@"; do xdotool key "$key"; sleep 0.1; done; sleep 1; }
check() {  # check WHAT SHOT CARD LAYOUT...
  local what=$1
  shift
  if out=$($compare "$@"); then echo "ok: $what: $out"; else
    echo "FAILED: $what: $out"
    failed=1
  fi
}
# Twelve pixels toggled across a glyph and down its side, as a drag would.
toggles=()
for _ in $(seq 6); do toggles+=(space Right); done
for _ in $(seq 6); do toggles+=(Down space); done

preview() {  # preview: kfedit's Preview shown, its picture in $work/card.png
  wait_for "kfedit's screen" sh -c "'$kfscreen' show --plain | grep -q 'RU-Dadu'"
  sleep 0.5
  keys p
  wait_for "the Preview" sh -c "'$kfscreen' info | grep -q 'block_specifier=0x04'"
  sleep 1
}

xterm_run() {  # xterm_run FONT GEOMETRY PROGRAM
  start xterm -ti vt340 -fn "$1" -geometry "$2+0+0" -bw 0 -b 0 -xrm 'XTerm*scrollBar: false' \
    -e env KF_ADAPTER="$KF_ADAPTER" KF_GRAPHICS=sixel "$3" "$work/rom.fnt"
}

if [ "$which" = xterm ]; then
  # 8x16 cells in 80x25: the 9-dot cells resampled, the picture down to the last pixel row.
  xterm_run 8x16 80x25 "$kfedit" || skip "xterm does not start"
  preview
  shot "$work/shot.png"
  "$kfscreen" png "$work/card.png"
  check "kfedit's Preview, xterm 8x16 in 80x25" "$work/shot.png" "$work/card.png" cells 8 16 9 16
  stop
  # Cells no whole multiple of the card's: every pixel, centred.
  for setup in "10x20 80x25 40 50" "6x13 120x32 0 8"; do
    read -r font geometry left top <<<"$setup"
    xterm_run "$font" "$geometry" "$kfdraw" || skip "xterm does not start"
    keys "${toggles[@]}"
    shot "$work/shot.png"
    "$kfscreen" png "$work/card.png"
    check "kfdraw after 12 toggles, xterm $font in $geometry" "$work/shot.png" "$work/card.png" \
      scale 1 "$left" "$top"
    stop
  done
  exit $failed
fi

export LIBGL_ALWAYS_SOFTWARE=1
kitty_run() {
  start kitty --config NONE -o font_size=12 -o remember_window_size=no \
    -o initial_window_width=80c -o initial_window_height=25c -o window_padding_width=0 \
    -o placement_strategy=top-left "$@" 2>"$work/kitty.log"
}
kitty_run sh -c "KF_ADAPTER='$KF_ADAPTER' '$kfscreen' show --kitty; sleep 60" ||
  skip "kitty does not start here: $(tail -n 3 "$work/kitty.log" | tr '\n' ' ')"
sleep 2  # the first frame of a software-rendered window
shot "$work/shot.png"
"$kfscreen" png "$work/card.png"
check "kfscreen show --kitty" "$work/shot.png" "$work/card.png" scale 1 0 0
stop
read -r width height < <(pngtopnm "$work/shot.png" | head -c 40 | sed -n 2p)
cell_width=$((width / 80)) cell_height=$((height / 25))
left=$(((80 * cell_width - 720) / 2)) top=$(((25 * cell_height - 400) / 2))

# Whether the programs take KF_GRAPHICS=kitty: asked on a terminal of script(1)'s own.
answer=$(KF_GRAPHICS=kitty TERM=xterm timeout 10 script -qec "'$kfedit' '$work/none.fnt'" \
  /dev/null </dev/null 2>&1 || true)
if [[ $answer == *"KF_GRAPHICS=kitty is not"* ]]; then
  echo "KF_GRAPHICS=kitty is not known to this build: the programs' pictures are not checked"
  exit $failed
fi
kitty_run env KF_ADAPTER="$KF_ADAPTER" KF_GRAPHICS=kitty "$kfedit" "$work/rom.fnt" ||
  skip "kitty does not start here"
sleep 1
shot "$work/before.png"
preview
shot "$work/shot.png"
"$kfscreen" png "$work/card.png"
check "kfedit's Preview in kitty (${cell_width}x$cell_height cells)" "$work/shot.png" \
  "$work/card.png" scale 1 "$left" "$top"
keys Escape
wait_for "the Preview's end" sh -c "'$kfscreen' info | grep -q 'block_specifier=0x00'"
sleep 1
shot "$work/after.png"
# Back to text: the screen as before the Preview, but for the cursor's cell.
if python3 - "$work/before.png" "$work/after.png" "$((cell_width * cell_height))" <<'PY'; then
import subprocess, sys
def read(path):
    return subprocess.run(['pngtopnm', path], capture_output=True, check=True).stdout
a, b = read(sys.argv[1]), read(sys.argv[2])
different = sum(1 for x, y in zip(a, b) if x != y)
sys.exit(0 if len(a) == len(b) and different <= 3 * int(sys.argv[3]) else 1)
PY
  echo "ok: nothing of the picture left after the Preview"
else
  echo "FAILED: the screen after the Preview is not the one before it"
  failed=1
fi
stop
kitty_run sh -c "KF_ADAPTER='$KF_ADAPTER' KF_GRAPHICS=kitty '$kfdraw' '$work/rom.fnt'; sleep 60" ||
  skip "kitty does not start here"
keys "${toggles[@]}"
shot "$work/shot.png"
"$kfscreen" png "$work/card.png"
check "kfdraw after 12 toggles in kitty" "$work/shot.png" "$work/card.png" scale 1 "$left" "$top"
keys q y
sleep 1
shot "$work/after.png"
# The card's blue filled the picture: none of it may stay once kfdraw has ended.
if [ "$(pngtopnm "$work/after.png" | python3 -c \
  'import sys; d = sys.stdin.buffer.read(); print(d.count(bytes((0, 0, 170))))')" -lt 100 ]; then
  echo "ok: nothing of the picture left after kfdraw ended"
else
  echo "FAILED: the picture stayed after kfdraw ended"
  failed=1
fi
stop
exit $failed
