#!/usr/bin/env bash
# kfconvert's output in a world of other users, and when a signal ends it mid-save:
# 1. a link another user planted in a sticky world-writable directory is not followed;
# 2. another user's file keeps its owner, and a file with two names keeps both;
# 3. SIGTERM, SIGHUP or SIGINT while the new file is being flushed leaves no temporary file and
#    the old output whole (strace holds the flush, so the moment is certain).
# Needs root (to act for other users) and strace; skipped otherwise.
# Usage: kfconvert_output_test.sh KFCONVERT
set -euo pipefail
kfconvert=$(realpath "$1")
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_root "to act for other users"
need_commands strace
other_user=54321
fail() {
  echo "FAIL: $*"
  exit 1
}
cd "$work"
write_code_font in.fnt

# 1. The planted link, to a private file of root's.
mkdir -m 0700 private shared && chmod 1777 shared
echo secret >private/secret && chmod 0600 private/secret
ln -s "$work/private/secret" shared/a.psf && chown -h "$other_user" shared/a.psf
status=0
"$kfconvert" in.fnt shared/a.psf 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "a planted link was followed (status $status)"
[ "$(cat private/secret)" = secret ] || fail "the planted link's target was written"
grep -q 'shared/a.psf' err.txt || fail "the refusal does not name the file: $(cat err.txt)"
echo "ok   a planted link is refused: $(cat err.txt)"

# 2. Owner and links kept.
echo old >theirs.psf && chown "$other_user:$other_user" theirs.psf && chmod 0666 theirs.psf
"$kfconvert" in.fnt theirs.psf
[ "$(stat -c %u:%g theirs.psf)" = "$other_user:$other_user" ] || fail "theirs.psf became $(stat -c %U theirs.psf)'s"
[ "$(head -c 2 theirs.psf | od -An -tx1 | tr -d ' ')" = 3604 ] || fail "theirs.psf is not the PSF"
echo old >one.psf && ln one.psf two.psf
"$kfconvert" in.fnt one.psf
[ "$(stat -c %i one.psf)" = "$(stat -c %i two.psf)" ] || fail "a file with two names was split"
cmp -s one.psf two.psf || fail "the second name does not show the new font"
echo "ok   owner, group and hard links are kept"

# 3. Ending signals during the flush.
cp theirs.psf before.psf
for sig in TERM HUP INT; do
  cp before.psf out.psf
  # A background job starts with SIGINT ignored; kfconvert is started as from a terminal.
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execvp(sys.argv[1], sys.argv[1:])' \
    strace -f -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=2000000 \
    "$kfconvert" --to psf2 in.fnt out.psf 2>/dev/null &
  tracer=$!
  pid=""
  for ((i = 0; i < 100; i++)); do
    sleep 0.05
    pid=$(pgrep -P "$tracer" -x kfconvert || true)
    [ -n "$pid" ] && break
  done
  [ -n "$pid" ] || fail "kfconvert did not start under strace"
  for ((i = 0; i < 100; i++)); do
    ls -A | grep -q '^\.out\.psf\.' && break
    sleep 0.02
  done
  ls -A | grep -q '^\.out\.psf\.' || fail "no temporary file seen before SIG$sig"
  kill -"$sig" "$pid"
  wait "$tracer" || true
  leftover=$(ls -A | grep '^\.out\.psf\.' || true)
  [ -z "$leftover" ] || fail "SIG$sig left $leftover"
  cmp -s out.psf before.psf || fail "SIG$sig: out.psf is not the old output"
  echo "ok   SIG$sig during the save leaves nothing behind"
done
