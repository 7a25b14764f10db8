#!/usr/bin/env bash
# The card shared by programs that run at once, the shell's own video services and direct
# writes, and a card file cut short or planted under a program: real executables on a private
# adapter file. Each race runs a bounded number of rounds, and stops early at a time limit.
# Usage: card_sharing_e2e.sh KFSCREEN KFLOAD TALLMODE LINECOUNT ADAPTERCHECK TABLEPAINT KFEDIT
set -u
kfscreen=$1 kfload=$2 tallmode=$3 linecount=$4 adaptercheck=$5 tablepaint=$6
kfedit=$(realpath "$7")
rounds=${KF_RACE_ROUNDS:-20}
seconds=${KF_RACE_SECONDS:-60}
source "$(dirname "$0")/../support/e2e_prologue.sh"
socket=kf-card-$$
tm() { tmux -u -L "$socket" -f /dev/null "$@"; }
at_exit 'tm kill-server 2>/dev/null'
check() {  # description, expected, actual
  if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
info() { "$kfscreen" info | sed -n "s/^$1=//p"; }
# Detached from any terminal, so the tools' echo goes nowhere.
run() { setsid -w "$@" </dev/null >/dev/null 2>>"$work/errors"; }

# Fonts whose glyph i is 16 copies of byte i, and of byte 255 - i.
write_code_font "$work/a.fnt"
python3 -c "import sys; sys.stdout.buffer.write(bytes(b for i in range(256) for b in [255-i]*16))" >"$work/b.fnt"
# Block 0 as the ROM loads leave it at heights 16 and 8, for the tall-mode race.
"$kfscreen" reset && "$kfscreen" font 0 "$work/rom16.fnt"
run "$tallmode" ON && "$kfscreen" font 0 "$work/rom8.fnt"

# Whether block 0 holds, in the first `height` rows of each glyph, the ROM font of that height.
block0_fits_height() {
  "$kfscreen" font 0 "$work/block0.fnt"
  python3 - "$work/block0.fnt" "$work/rom$1.fnt" "$1" <<'PY'
import sys
block, rom, h = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
print("yes" if all(block[g*16:g*16+h] == rom[g*16:g*16+h] for g in range(256)) else "no")
PY
}

# Runs ROUND (a function that starts programs at once, waits, and fails when it finds the
# card inconsistent) up to $rounds times or $seconds long; counts the faulty rounds.
race() {  # description, what a fault is, ROUND
  local faults=0 done=0 deadline=$((SECONDS + seconds))
  while [ "$done" -lt "$rounds" ] && [ "$SECONDS" -lt "$deadline" ]; do
    "$3" || faults=$((faults + 1))
    done=$((done + 1))
  done
  echo "     $1: $done rounds, $faults $2"
  check "$1: no round $2" 0 "$faults"
}

# Programs started together on a missing file: only the first powers the card on, so the
# font kfload loads and the dual mode it sets survive the others' start. The file's lock is
# held while they start, so all of them find the file as the first one did.
start_up_round() {
  rm -f "$KF_ADAPTER" && (umask 077 && : >"$KF_ADAPTER")
  flock "$KF_ADAPTER" sleep 0.3 &
  sleep 0.05
  for _ in 1 2; do run "$linecount" & run "$adaptercheck" & "$kfscreen" info >/dev/null & done
  run "$kfload" "$work/a.fnt" 0 255 &
  "$kfscreen" show >/dev/null &
  wait
  "$kfscreen" font 1 "$work/block1.fnt"
  [ "$(info dual)" = on ] && cmp -s -n 4080 "$work/a.fnt" "$work/block1.fnt"
}
race "programs started together on a missing file" "lost kfload's work" start_up_round

# Font loads at once (codes 0-254, as a count is kept in 8 bits): block 1 ends as one font or
# the other, never a mix.
font_load_round() {
  for _ in 1 2 3; do run "$kfload" "$work/a.fnt" 0 255 & run "$kfload" "$work/b.fnt" 0 255 & done
  wait
  "$kfscreen" font 1 "$work/block1.fnt"
  cmp -s -n 4080 "$work/a.fnt" "$work/block1.fnt" || cmp -s -n 4080 "$work/b.fnt" "$work/block1.fnt"
}
"$kfscreen" reset
race "font loads at once" "mixed" font_load_round

# Tall mode switched on and off at once: the font in block 0 fits the height left.
tall_mode_round() {
  for _ in 1 2 3; do run "$tallmode" ON & run "$tallmode" OFF & done
  wait
  [ "$(block0_fits_height "$(info char_height)")" = yes ]
}
"$kfscreen" reset
race "tall-mode switches at once" "left a font that does not fit the height" tall_mode_round

# A reader beside a writer sees each whole-screen write whole.
if "$kfscreen" put 1 1 07 x 2>/dev/null; then
  "$kfscreen" reset
  screen_a=$(printf 'A%.0s' $(seq 2000)) screen_b=$(printf 'B%.0s' $(seq 2000))
  (for _ in $(seq $((rounds * 10))); do
    "$kfscreen" put 1 1 1E "$screen_a"
    "$kfscreen" put 1 1 2F "$screen_b"
  done) &
  writer=$!
  seen=0 halfway=0
  while kill -0 "$writer" 2>/dev/null && [ "$seen" -lt $((rounds * 20)) ]; do
    kinds=$("$kfscreen" show --plain | tr -d '\n' | fold -w1 | sort -u | tr -d '\n')
    case $kinds in A | B | "") ;; *) halfway=$((halfway + 1)) ;; esac
    seen=$((seen + 1))
  done
  wait "$writer"
  echo "     reader beside a writer: $seen screens read, $halfway half written"
  check "a reader never sees a direct write half done" 0 "$halfway"
else
  echo "skip reader beside a writer: this kfscreen has no put"
fi

# The shell's own video services and direct writes.
"$kfscreen" reset
check "int10: ES:BP of the 8x8 font's upper half is 128 glyphs past its start" \
  "$(( $(printf %d 0x"$("$kfscreen" int10 AX=1130 BX=0300 | sed 's/.*BP=//')") + 1024 ))" \
  "$(printf %d 0x"$("$kfscreen" int10 AX=1130 BX=0400 | sed 's/.*BP=//')")"
check "int10: the registers afterwards, missing ones 0" \
  "AX=1A1A BX=0008 CX=0000 DX=0000 ES=0000 BP=0000" "$("$kfscreen" int10 AX=1A00)"
check "int10: a call no BIOS answers returns as it came" \
  "AX=4F01 BX=0000 CX=0102 DX=0000 ES=ABCD BP=00EF" "$("$kfscreen" int10 ax=4f01 CX=102 ES=abcd BP=EF)"
for bad in "" "AX" "AX=12345" "SI=0001" "AX=1 AX=2" "AX=xyz"; do
  # shellcheck disable=SC2086
  out=$("$kfscreen" int10 $bad 2>&1); status=$?
  check "int10 '$bad': the usage and status 2" "2 1" "$status $(grep -c '^usage: kfscreen int10' <<<"$out")"
done
"$kfscreen" put 3 79 4E "Grüße ☺─"; status=$?
check "put: UTF-8 in code page 437 from row 3, column 79, on into row 4" "0 Gr|üße ☺─" \
  "$status $("$kfscreen" show --plain | sed -n 3p | tr -d ' ')|$("$kfscreen" show --plain | sed -n 4p)"
check "put: the attribute of each cell" "07 4E 4E" "$("$kfscreen" show --attributes | sed -n 3p | cut -d' ' -f78-80)"
for bad in "0 1 07 x" "1 81 07 x" "26 1 07 x" "1 1 1G x" "1 1 07" "1 1 07 €" "a 1 07 x"; do
  # shellcheck disable=SC2086
  out=$("$kfscreen" put $bad 2>&1); status=$?
  check "put '$bad': a message and status 2" "2 1" "$status $(wc -l <<<"$out" | awk '{print ($1 >= 1)}')"
done
check "put of a character without a CP437 form names it" "kfscreen put: U+20AC has no form in code page 437" \
  "$("$kfscreen" put 1 1 07 "a€" 2>&1)"

# The row count is the BIOS byte plus 1 whatever its value: a 6-line font gives 66 rows.
"$kfscreen" reset
"$kfscreen" int10 AX=1110 BX=0600 >/dev/null
run "$linecount"
check "66 rows from a 6-line font: linecount and the card" "66 Total number of screen lines is:66" \
  "$(info rows) $("$kfscreen" show --plain | grep -m1 'lines is')"

# The adapter file cut short under a running program: one line and status 1, no SIGBUS.
"$kfscreen" reset
rm -f "$work/table.fifo" && mkfifo "$work/table.fifo"
setsid -w "$tablepaint" "$work/table.fifo" </dev/null >/dev/null 2>"$work/cut.err" &
painter=$!
exec 3>"$work/table.fifo"  # tablepaint is past its start-up and waits for the table
truncate -s 0 "$KF_ADAPTER"
printf '"T","after the cut",14,1,1,1,0,0\r\n' >&3
exec 3>&-
wait "$painter"; status=$?
check "a file cut short: status 1 and one line" "1 1 1" \
  "$status $(wc -l <"$work/cut.err") $(grep -c 'adapter file .* was cut short while in use' "$work/cut.err")"
rm -f "$KF_ADAPTER" "$work/table.fifo"

# The same under the full-screen editor: the terminal comes back as it was, then the line.
if command -v tmux >/dev/null; then
  "$kfscreen" reset
  cat >"$work/pane.sh" <<PANE
cd "$work"
export KF_ADAPTER="$KF_ADAPTER"
stty -g > stty.before
"$kfedit" 2> kfedit.err
echo \$? > status
stty -g > stty.after
exec sleep 600
PANE
  tm new-session -d -s ed -x 80 -y 25 "bash $work/pane.sh"
  for _ in $(seq 100); do tm capture-pane -p -t ed | grep -q "Commands:" && break; sleep 0.1; done
  truncate -s 0 "$KF_ADAPTER"
  tm send-keys -t ed Right
  for _ in $(seq 100); do [ -s "$work/stty.after" ] && break; sleep 0.1; done
  check "kfedit on a file cut short: status 1, one line, the terminal as it was" "1 1 1 same" \
    "$(cat "$work/status" 2>/dev/null) $(wc -l <"$work/kfedit.err") $(grep -c 'was cut short' "$work/kfedit.err")"\
" $(cmp -s "$work/stty.before" "$work/stty.after" && echo same || echo changed)"
  tm kill-server 2>/dev/null
  rm -f "$KF_ADAPTER"
else
  echo "skip the editor on a file cut short: tmux is not installed"
fi

# Another user who can write the directory of root's private one plants a link in its place.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  shared=$work/shared
  mkdir -m 1777 "$shared" && chmod 755 "$work"
  setpriv --reuid 4242 --regid 4242 --clear-groups sh -c "mkdir -m 700 '$shared/theirs' && ln -s theirs '$shared/kfont'"
  out=$(env -u KF_ADAPTER XDG_RUNTIME_DIR="$shared" "$kfscreen" info 2>&1); status=$?
  check "a planted directory link is refused" "1 1 no" \
    "$status $(grep -c 'not a private directory' <<<"$out") $([ -e "$shared/theirs/adapter" ] && echo yes || echo no)"
  chmod 700 "$work"
else
  echo "skip a planted directory link: needs root and setpriv"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
