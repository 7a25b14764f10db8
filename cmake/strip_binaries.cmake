# Run by CPack on the staged package: strips the programs as Debian's dh_strip does, symbols
# and the .comment and .note sections that only say how they were built.
file(GLOB_RECURSE kf_staged_programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program ${kf_staged_programs})
  execute_process(COMMAND "${CPACK_KF_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}"
                  RESULT_VARIABLE kf_strip_status)
  if(NOT kf_strip_status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
