# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): fortified
# libc calls, stack protector, a read-only GOT. Fortify needs optimisation and does not mix with
# the sanitizers, so Debug, sanitizer and fuzzer builds go without.
option(KF_HARDEN "Build optimised programs with Debian's hardening flags" ON)
if(KF_HARDEN AND NOT KF_SANITIZE AND NOT KF_FUZZ)
  set(kf_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_definitions("$<${kf_optimised}:_FORTIFY_SOURCE=2>")
  add_compile_options("$<${kf_optimised}:-fstack-protector-strong>" "-Werror=format-security")
  add_link_options("LINKER:-z,relro" "LINKER:-z,now")
endif()
