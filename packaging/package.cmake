# What `cmake --install` puts beside the program, and the Debian package that
# `cpack -G DEB` makes of it all.
include(GNUInstallDirs)

set(rawvane_default_maintainer "Rawvane developers <rawvane@example.org>")
# Debian's own tools take the packager from these.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(rawvane_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(RAWVANE_MAINTAINER "${rawvane_default_maintainer}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

# The changelog's latest entry must be for the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in latest_entry LIMIT_COUNT 1)
if(NOT latest_entry MATCHES "^rawvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in has no entry for version ${PROJECT_VERSION} at its top: "
                      "add one (its latest reads \"${latest_entry}\")")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

# Manual pages and changelogs are installed compressed, without name or time
# stamp, so that the same sources give the same files.
find_program(GZIP gzip REQUIRED)
set(compressed_docs)
function(rawvane_compressed source compressed)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${source} ${compressed}
                     DEPENDS ${source} VERBATIM)
  set(compressed_docs ${compressed_docs} ${compressed} PARENT_SCOPE)
endfunction()
rawvane_compressed(${PROJECT_SOURCE_DIR}/doc/rawvane.1 ${PROJECT_BINARY_DIR}/packaging/rawvane.1.gz)
rawvane_compressed(${PROJECT_BINARY_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

install(TARGETS rawvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, and the package) also drops
# the compiler's notes, which nothing reads.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/rawvane\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES ${PROJECT_BINARY_DIR}/packaging/rawvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/rawvane.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rawvane)

set(CPACK_PACKAGE_NAME rawvane)
set(CPACK_PACKAGE_CONTACT "${RAWVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter for the raw files of early digital cameras")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Package dependencies (libpng, libc, libstdc++) are derived from the binary's shared libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
