# Shared by the tools' end-to-end scripts; sourced after load_dir, display_dir and kfscreen are
# set: a private work directory and adapter file, the tools on PATH, and the checking helpers.
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export KF_ADAPTER=$work/adapter
PATH=$load_dir:$display_dir:$PATH
failures=0
check() {  # description, expected, actual
  if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
info() { "$kfscreen" info | sed -n "s/^$1=//p"; }
# Detached from any terminal, so the tools' echo goes nowhere and nothing reaches stdout.
run() { setsid -w "$@" </dev/null; }
