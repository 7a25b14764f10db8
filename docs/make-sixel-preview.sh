#!/usr/bin/env bash
# Makes docs/preview-sixel.png: kfedit's Preview in a real xterm that draws sixel graphics
# (xterm -ti vt340 under Xvfb), with the sample font in block 1, so the table shows the
# edited glyphs beside the ROM font as the card draws them. The xterm font is 8x16, so each
# card cell lands on a terminal cell dot for dot (the 9th dot dropped).
# usage: docs/make-sixel-preview.sh [BUILD_DIR]   (default build)
# needs: xterm xfonts-base xvfb xdotool x11-apps netpbm python3 (scripts/setup.sh installs them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${KF_INSIDE_XVFB:-}" ]; then
  KF_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$build"
fi
work=$(mktemp -d)
xterm_pid=
cleanup() {
  [ -z "$xterm_pid" ] || kill "$xterm_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export KF_ADAPTER=$work/adapter
kfscreen=$build/kfscreen/kfscreen
wait_until() {  # wait_until WHAT COMMAND...
  local what=$1
  shift
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.05
  done
  echo "make-sixel-preview: $what never happened" >&2
  exit 1
}

"$kfscreen" reset
setsid -w "$build/tools/display/tallmode" ON </dev/null  # no terminal: its text lands on the card
"$kfscreen" font 0 "$work/rom8.fnt"                      # the ROM's 8x8 font of the tall mode
"$kfscreen" reset
python3 "$root/docs/sample-font.py" "$work/rom8.fnt" "$work/sample.fnt" --tall

xterm -ti vt340 -fn 8x16 -geometry 80x25+0+0 -bw 0 -b 0 -xrm 'XTerm*scrollBar: false' \
  -e env KF_ADAPTER="$KF_ADAPTER" "$build/editor/kfedit" "$work/sample.fnt" &
xterm_pid=$!
wait_until "the editor's screen" sh -c "'$kfscreen' show --plain | grep -q 'RU-Dadu 1.00'"
sleep 1  # for the terminal to draw it
window=$(xdotool search --sync --class xterm | head -n 1)
xdotool key p
wait_until "the Preview" sh -c "'$kfscreen' info | grep -q 'block_specifier=0x04'"
sleep 1
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$root/docs/preview-sixel.png"
xdotool key space q y
wait "$xterm_pid" || true
xterm_pid=
echo "wrote $root/docs/preview-sixel.png"
