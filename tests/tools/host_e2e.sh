#!/usr/bin/env bash
# What every program gets from the host binding, whatever it is started with: closed standard
# descriptors, pipes nobody reads, an empty name read from standard input, a key script that
# never ends. Real executables on a private adapter file.
# Usage: host_e2e.sh KFLOAD_DIR DISPLAY_DIR KFSCREEN KFEDIT
set -u
load_dir=$1 display_dir=$2 kfscreen=$3 kfedit=$4
source "$(dirname "$0")/e2e_common.sh"

write_code_font "$work/set.fnt"
head -c 4095 "$work/set.fnt" >"$work/short.fnt"

# An empty font name is standard input.
"$kfscreen" reset
setsid -w kfload "" 0 255 <"$work/set.fnt"; status=$?
"$kfscreen" font 1 "$work/loaded.fnt"
check "kfload \"\" 0 255 reads the font from standard input" "0 on same" \
  "$status $(info dual) $(cmp -s -n $((255 * 16)) "$work/set.fnt" "$work/loaded.fnt" && echo same)"

# Started with 0, 1 or 2 closed, no file of the program's takes that number: the card is not
# read as a font, nor written over by a save to standard output or by a report.
card_intact() { "$kfscreen" info 2>&1 >/dev/null | wc -c; }
printf 'S <Enter>\n' >"$work/save-keys"
closed_cases=(
  "0|kfload \"\" 0 255|100 off 0"
  "2|kfload $work/short.fnt 0 255|100 off 0"
  "0|tallmode ON|0 off 0"
  "1|tallmode ON|0 off 0"
  "2|tallmode ON|0 off 0"
  "1|$kfscreen info|0 off 0"
)
[ -x "$kfedit" ] && closed_cases+=("1|env KF_KEYS=$work/save-keys $kfedit|3 off 0")
for case in "${closed_cases[@]}"; do
  IFS='|' read -r fd command expected <<<"$case"
  "$kfscreen" reset
  setsid -w bash -c "exec $command $fd<&-" </dev/null >/dev/null 2>/dev/null; status=$?
  warnings=$(card_intact)  # before anything else reads the card, which would repair it
  check "$command with descriptor $fd closed" "$expected" "$status $(info dual) $warnings"
done

# A write to a pipe nobody reads any more is a failed write, never a death by SIGPIPE (141).
closed_pipe_status() {  # FD COMMAND...: the status of COMMAND with FD a pipe whose reader is gone
  python3 - "$@" <<'PY'
import os, subprocess, sys
fd = int(sys.argv[1])
r, w = os.pipe()
os.close(r)
streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
streams["stdout" if fd == 1 else "stderr"] = w
p = subprocess.run(sys.argv[2:], stdin=subprocess.DEVNULL, start_new_session=True, **streams)
print(p.returncode if p.returncode >= 0 else 128 - p.returncode)
PY
}
"$kfscreen" reset
check "kfload's run-time error report into a closed pipe" "100" \
  "$(closed_pipe_status 2 "$load_dir/kfload" "$work/short.fnt" 0 255)"
if [ -x "$kfedit" ]; then
  # The editor's Save under the empty name writes the set to standard output.
  "$kfscreen" reset
  status=$(KF_KEYS=$work/save-keys closed_pipe_status 1 "$kfedit")
  check "kfedit saving to a closed pipe: the could-not-be-saved line, then the script runs out" \
    "3 1" "$status $("$kfscreen" show --plain | grep -c 'could not be saved')"
fi

# A key script is refused past 1 MiB, at once, with a message; one just within is read.
head -c $((1024 * 1024)) /dev/zero | tr '\0' ' ' >"$work/mib-keys"
{ cat "$work/mib-keys"; printf ' '; } >"$work/too-long-keys"
for script in /dev/zero "$work/too-long-keys"; do
  err=$(KF_KEYS=$script timeout 20 setsid -w linecount 2>&1 </dev/null >/dev/null); status=$?
  check "KF_KEYS=$script is refused" "2 1" "$status $(grep -c 'is longer than 1 MiB' <<<"$err")"
done
KF_KEYS=$work/mib-keys run linecount 2>/dev/null; status=$?
check "a key script of exactly 1 MiB is read" "0" "$status"

echo "$failures failed"
[ "$failures" -eq 0 ]
