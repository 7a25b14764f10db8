# Sourced first by every end-to-end script: a private work directory (removed at the end, with
# whatever the script asks for with at_exit), a private card file in it, and the few helpers
# they all use. The script sets its own shell options and its own way of reporting a failure.
work=$(mktemp -d "${TMPDIR:-/tmp}/kf-e2e.XXXXXX")
export KF_ADAPTER=$work/adapter
failures=0
exit_actions=()
at_exit() { exit_actions+=("$1"); }
run_exit_actions() {
  local action
  for action in "${exit_actions[@]}"; do eval "$action" || true; done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap run_exit_actions EXIT

skip() {  # REASON: the test cannot run here; ctest counts it as skipped
  echo "SKIP: $*"
  exit 77
}
need_commands() { local c; for c; do command -v "$c" >/dev/null || skip "$c is not installed"; done; }
need_files() { local f; for f; do [ -e "$f" ] || skip "$f is not installed"; done; }
need_root() { [ "$(id -u)" -eq 0 ] || skip "needs root ($*)"; }
# Glyph i is 16 copies of byte i: every glyph different, easy to check by eye.
write_code_font() {
  python3 -c "import sys; sys.stdout.buffer.write(bytes(b for i in range(256) for b in [i]*16))" >"$1"
}
