# Sourced by the fuzz checks in ci.d: builds libFuzzer targets with clang into one build folder
# per flavour, so checks of the same flavour share their configuration and common libraries.
# "sanitized" puts ASan and UBSan on the whole tree; "plain" leaves them to the fuzz targets.
# Usage: fuzz_build FLAVOUR TARGET...; sets fuzz_dir.
fuzz_build() {
  local flavour=$1
  shift
  local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKF_FUZZ=ON -DKF_WERROR=ON)
  if [ "$flavour" = sanitized ]; then
    options+=(-DKF_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link)
  fi
  fuzz_dir=build-fuzz-$flavour
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" "${options[@]}" >/dev/null
  cmake --build "$fuzz_dir" -j "${KF_JOBS:-$(nproc)}" --target "$@"
}
