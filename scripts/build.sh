#!/usr/bin/env bash
# Configures and builds into DIR (default build) with any extra CMake options; a developer's
# build, so warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKF_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "${KF_JOBS:-$(nproc)}"
