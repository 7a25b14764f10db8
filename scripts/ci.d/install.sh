#!/usr/bin/env bash
# The install as users get it: cmake --install into a temporary prefix with every manual page
# rendered without a warning, the .deb built and checked by lintian (no E:), then installed
# with dpkg, used from /usr/bin, and removed again without a trace.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
work=$(mktemp -d /tmp/kfont-install-XXXXXX)
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ]; then dpkg -r kfont >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

bash scripts/build.sh "$build" >/dev/null
version=$(sed -n 's/^project(kfont VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version on the project line of CMakeLists.txt"

# A temporary prefix: a page for every program and a program for every page, each page clean.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for doc in README.md copyright changelog.gz; do
  [ -f "$prefix/share/doc/kfont/$doc" ] || fail "share/doc/kfont/$doc is not installed"
done
programs=$(ls "$prefix/bin")
pages=$(cd "$prefix/share/man/man1" && ls | sed 's/\.1\.gz$//')
[ "$programs" = "$pages" ] || fail "programs and manual pages differ: $(echo $programs) / $(echo $pages)"
for must in kfedit kfload fontreset tallmode linecount adaptercheck tablepaint kfscreen; do
  [ -x "$prefix/bin/$must" ] || fail "$must is not installed"
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
for versioned in kfscreen kfconvert; do
  [ -x "$prefix/bin/$versioned" ] || continue
  said=$("$prefix/bin/$versioned" --version)
  [ "$said" = "$versioned $version" ] || fail "$versioned --version says '$said', not '$versioned $version'"
done
if grep -l /usr/share/vgabios "$prefix"/bin/* >/dev/null; then
  fail "a program refers to the vgabios package at run time"
fi
echo "cmake --install: $(echo $programs | wc -w) programs, each with a clean manual page"

# The package, and lintian's verdict on it.
cmake --build "$build" --target package >"$work/package.log" 2>&1 || {
  cat "$work/package.log"
  fail "cmake --build $build --target package failed"
}
deb=$(ls -t "$build"/kfont_"$version"_*.deb | head -n 1)
lintian --pedantic "$deb" >"$work/lintian.log" 2>/dev/null || true
cat "$work/lintian.log"
if grep -q '^E:' "$work/lintian.log"; then fail "lintian reports errors on $deb"; fi
echo "lintian: no errors ($(grep -c '^[WIP]:' "$work/lintian.log" || true) other tags)"

# dpkg -i and -r, where this may change the system: as root, with no kfont installed already,
# one check at a time on this machine.
if [ "$(id -u)" -ne 0 ]; then
  echo "install check: not root; skipping dpkg -i and dpkg -r"
  exit 0
fi
exec 9>/tmp/kfont-install-check.lock
flock 9
if dpkg-query -W -f='${Status}' kfont 2>/dev/null | grep -q 'install ok installed' ||
  [ -e /usr/bin/kfedit ]; then
  echo "install check: kfont is installed on this machine already; skipping dpkg -i and dpkg -r"
  exit 0
fi
dpkg -i "$deb" >/dev/null
installed_here=1
[ "$(command -v kfscreen)" = /usr/bin/kfscreen ] || fail "kfscreen is not found in /usr/bin"
[ "$(kfscreen --version)" = "kfscreen $version" ] || fail "kfscreen --version: $(kfscreen --version)"
export KF_ADAPTER="$work/card"
/usr/bin/tallmode ON
/usr/bin/kfscreen info | grep -qx 'rows=50' || fail "tallmode ON from /usr/bin gave no 50 rows"
[ "$(man -w kfedit)" = /usr/share/man/man1/kfedit.1.gz ] || fail "man -w kfedit: $(man -w kfedit)"
dpkg -r kfont >/dev/null
installed_here=0
left=""
while read -r path; do
  [ -e "/$path" ] && [ ! -d "/$path" ] && left="$left /$path"
done < <(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
[ -e /usr/share/doc/kfont ] && left="$left /usr/share/doc/kfont"
[ -z "$left" ] || fail "dpkg -r left behind:$left"
echo "dpkg: $(basename "$deb") installed, run from /usr/bin, man kfedit found, removed cleanly"
