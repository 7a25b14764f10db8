# Shared by the tools' end-to-end scripts; sourced after load_dir, display_dir and kfscreen are
# set: the common prologue, the tools on PATH, and the checking helpers.
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_prologue.sh"
PATH=$load_dir:$display_dir:$PATH
check() {  # description, expected, actual
  if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
info() { "$kfscreen" info | sed -n "s/^$1=//p"; }
# Detached from any terminal, so the tools' echo goes nowhere and nothing reaches stdout.
run() { setsid -w "$@" </dev/null; }
