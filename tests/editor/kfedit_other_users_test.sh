#!/usr/bin/env bash
# Saves by a real kfedit run as a throwaway user (setpriv) on files whose replacement by a new
# file would lose something: another user's writable file (its owner), a file in a directory
# the user cannot write (the save itself), a file with a second hard link (the link). Each must
# be saved in place, keeping owner, mode and links. Needs root, to act as other users.
# Usage: kfedit_other_users_test.sh KFEDIT KFSCREEN
set -euo pipefail
kfedit=$(realpath "$1")
kfscreen=$(realpath "$2")
source "$(dirname "$0")/../support/e2e_prologue.sh"
need_root "to act as other users"
need_commands setpriv
user=54321 other=54322 # no accounts: throwaway ids

chmod 755 "$work"
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
as_user() {
  setpriv --reuid="$user" --regid="$user" --clear-groups \
    env HOME="$work/home" KF_ADAPTER="$work/home/adapter" "$@"
}
mkdir -m 700 "$work/home" && chown "$user:$user" "$work/home"
"$kfscreen" font 0 "$work/rom.fnt"
# The space bar sets pixel 1,1 of character 32: bit 7 of byte 512.
cp "$work/rom.fnt" "$work/expected.fnt"
printf '\x80' | dd of="$work/expected.fnt" bs=1 seek=512 conv=notrunc status=none
echo '" " S <Enter>' >"$work/toggle-and-save.keys"

# Loads NAME, sets a pixel, saves under the same name; the prompt row tells how it went.
save_as_user() {
  (cd "$(dirname "$1")" && as_user KF_KEYS="$work/toggle-and-save.keys" "$kfedit" "$(basename "$1")" 2>/dev/null) || true
  as_user "$kfscreen" show --plain | sed -n 25p | sed 's/ *$//'
}
owner_mode_links() { stat -c '%u %a %h %i' "$1"; }

# Another user's file that this user may write, in this user's directory.
mkdir "$work/mine" && chown "$user:$user" "$work/mine"
cp "$work/rom.fnt" "$work/mine/theirs.fnt" && chown "$other:$other" "$work/mine/theirs.fnt"
chmod 666 "$work/mine/theirs.fnt"
# This user's file in a directory only root may write.
mkdir -m 755 "$work/rootdir"
cp "$work/rom.fnt" "$work/rootdir/mine.fnt" && chown "$user:$user" "$work/rootdir/mine.fnt"
# A file with a second name.
cp "$work/rom.fnt" "$work/mine/linked.fnt" && chown "$user:$user" "$work/mine/linked.fnt"
ln "$work/mine/linked.fnt" "$work/mine/other-name.fnt"

for file in mine/theirs.fnt rootdir/mine.fnt mine/linked.fnt; do
  path=$work/$file
  before=$(owner_mode_links "$path")
  row=$(save_as_user "$path")
  if [ "$row" != "Commands: Copy Goto Load Preview Save Quit" ]; then
    fail "$file: the prompt row shows '$row'"
    continue
  fi
  cmp -s "$path" "$work/expected.fnt" || fail "$file: the new set is not in the file"
  after=$(owner_mode_links "$path")
  [ "$before" = "$after" ] || fail "$file: owner, mode, links and inode were '$before', are '$after'"
done
cmp -s "$work/mine/other-name.fnt" "$work/expected.fnt" || fail "the second name kept the old set"
leftovers=$(find "$work/mine" "$work/rootdir" -name '.*' | wc -l)
[ "$leftovers" -eq 0 ] || fail "$leftovers temporary files left"
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
