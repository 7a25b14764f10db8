#!/usr/bin/env bash
# The folders' include lines keep to the layers: platform/ includes only platform/; the shared
# layers (video/, kits/, fonts/) include no front end and no program; the front ends include
# no program; and no program's folder includes another program's.
set -euo pipefail
cd "$(dirname "$0")/../.."

programs=()
for dir in */ tools/*/; do
  dir=${dir%/}
  case "$dir" in
    platform | video | kits | fonts | frontend | tools | tests | bench | docs | packaging | scripts | cmake) ;;
    *) [ -e "$dir/CMakeLists.txt" ] && programs+=("$dir") ;;
  esac
done

failures=0
# Fails with the heading $1 and the offending include lines $2.
report() {
  echo "$1" >&2
  while read -r line; do echo "  $line" >&2; done <<<"$2"
  failures=1
}
# The quoted includes of the sources under $1, as "file: included/path".
includes_of() {
  git ls-files "$1/*.cpp" "$1/*.h" | while read -r file; do
    sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file" |
      sed "s|^|$file: |"
  done
}
# Fails on every include under $1 of a path that starts with one of the other arguments.
forbid() {
  local from=$1
  shift
  local found
  for to in "$@"; do
    found=$(includes_of "$from" | grep -E ": $to/" || true)
    [ -z "$found" ] || report "$from must not include $to:" "$found"
  done
}

found=$(includes_of platform | grep -vE ': (platform/|[^/]+$)' || true)
[ -z "$found" ] || report "platform must include only platform:" "$found"
for layer in video kits fonts; do forbid "$layer" frontend "${programs[@]}"; done
forbid frontend "${programs[@]}"
for program in "${programs[@]}"; do
  others=()
  for other in "${programs[@]}"; do [ "$other" = "$program" ] || others+=("$other"); done
  forbid "$program" "${others[@]}"
done

[ "$failures" = 0 ] || exit 1
echo "layers: ${#programs[@]} program folders (${programs[*]}), every include in its layer"
