# Installs the suite as Debian users expect: the programs in bin, a manual page each in
# share/man/man1, the README, copyright and changelog in share/doc/kfont; and packages that
# install as a .deb (cmake --build BUILD --target package).
include(GNUInstallDirs)

set(KF_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(KF_MAN_SOURCE_DIR "${PROJECT_SOURCE_DIR}/docs/man")
set(KF_MAN_BUILD_DIR "${PROJECT_BINARY_DIR}/man")

# The programs, each with its manual page docs/man/NAME.1.scd.
set(KF_PROGRAMS kfedit kfload fontreset tallmode linecount adaptercheck tablepaint kfscreen kfconvert
                kfdraw)

# The top entry of the changelog is the release: its version must be the project's, and its date
# dates the manual pages, so that two builds of one release give the same pages.
file(STRINGS "${KF_PACKAGING_DIR}/changelog" kf_changelog_top LIMIT_COUNT 1)
string(REGEX MATCH "^kfont \\(([^)]+)\\)" kf_match "${kf_changelog_top}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog starts with version '${CMAKE_MATCH_1}' but the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top.")
endif()
file(STRINGS "${KF_PACKAGING_DIR}/changelog" kf_changelog_trailers REGEX "^ -- ")
list(GET kf_changelog_trailers 0 kf_release_trailer)
string(REGEX REPLACE "^ -- .*>  " "" kf_release_date "${kf_release_trailer}")
execute_process(COMMAND date -u -d "${kf_release_date}" +%s OUTPUT_VARIABLE KF_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE kf_date_status)
if(NOT kf_date_status EQUAL 0)
  message(FATAL_ERROR "packaging/changelog: cannot read the date '${kf_release_date}' of its top entry")
endif()

# Manual pages: docs/man/NAME.1.scd, turned into roff by scdoc and compressed as Debian does.
# @PROJECT_VERSION@ in a page becomes the version. The man macros turn hyphenation back on after
# scdoc's own .nh, and names and paths split across lines read badly, so it goes off again.
find_program(KF_SCDOC scdoc)
file(GLOB kf_man_sources CONFIGURE_DEPENDS "${KF_MAN_SOURCE_DIR}/*.scd")
set(kf_man_pages)
if(KF_SCDOC)
  foreach(source ${kf_man_sources})
    get_filename_component(page "${source}" NAME_WLE)  # kfedit.1
    configure_file("${source}" "${KF_MAN_BUILD_DIR}/${page}.scd" @ONLY)
    add_custom_command(
      OUTPUT "${KF_MAN_BUILD_DIR}/${page}.gz"
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KF_RELEASE_EPOCH} sh -c
              "'${KF_SCDOC}' < '${page}.scd' > '${page}.roff' && sed '/^\\.TH /a .nh' '${page}.roff' > '${page}' && gzip -9n -c '${page}' > '${page}.gz'"
      DEPENDS "${KF_MAN_BUILD_DIR}/${page}.scd"
      WORKING_DIRECTORY "${KF_MAN_BUILD_DIR}"
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND kf_man_pages "${KF_MAN_BUILD_DIR}/${page}.gz")
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${kf_man_pages})
else()
  message(WARNING "scdoc not found (Debian: scdoc; scripts/setup.sh installs it): "
                  "building and installing without the manual pages")
endif()

add_custom_command(
  OUTPUT "${PROJECT_BINARY_DIR}/changelog.gz"
  COMMAND gzip -9n -c "${KF_PACKAGING_DIR}/changelog" > "${PROJECT_BINARY_DIR}/changelog.gz"
  DEPENDS "${KF_PACKAGING_DIR}/changelog"
  VERBATIM)
add_custom_target(changelog_gz ALL DEPENDS "${PROJECT_BINARY_DIR}/changelog.gz")

# Included after every folder, so all the programs are targets by now.
install(TARGETS ${KF_PROGRAMS} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
foreach(page_gz ${kf_man_pages})
  get_filename_component(page_name "${page_gz}" NAME)
  string(REGEX MATCH "^.+\\.([1-9])\\.gz$" kf_match "${page_name}")
  install(FILES "${page_gz}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${CMAKE_MATCH_1}")
endforeach()

install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${KF_PACKAGING_DIR}/copyright"
              "${PROJECT_BINARY_DIR}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kfont)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "kfont developers <kfont@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "custom text-mode character sets for EGA/VGA on a virtual card")
# No semicolons: CMake would read them as list separators.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "kfont edits and uses 256-glyph 8x16 character sets the way the DOS tools of\n"
       "the EGA/VGA era did, on a virtual EGA/VGA card kept in a memory-mapped file\n"
       "whose state outlives each program. kfedit is a full-screen glyph editor.\n"
       "kfload, fontreset, tallmode, linecount, adaptercheck and tablepaint are\n"
       "the command-line tools. kfscreen shows and resets the card, as text, a PNG\n"
       "picture or a live window. kfconvert turns fonts into and from PSF, BDF,\n"
       "PCF, PNG sheets and yaff. kfdraw is a glyph editor for fonts of any of\n"
       "those formats, with undo, mouse drawing and the whole set in view.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kfscreen window loads SDL2 when a window opens, so the library is not a hard dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_KF_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/strip_binaries.cmake")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")
include(CPack)
