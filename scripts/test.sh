#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: in an ordinary build, with
# AddressSanitizer and UndefinedBehaviorSanitizer, and in the Release build users and packagers
# make (from its preset, with warnings as errors here: GCC warns differently at -O3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${KF_JOBS:-$(nproc)}
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")
bash scripts/build.sh build-asan -DKF_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
cmake --preset release -DKF_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
# Further checks that areas add (fuzzing, benchmarks' smoke runs), each a script of its own.
for extra in scripts/ci.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  bash "$extra"
done
