# What is installed, and scripts/package's package of it: on Windows a zip to
# unpack anywhere, the program beside its README and its pages, its copyright
# and a sample VCRAFT.CFG; elsewhere a Debian package, its dependencies found by
# dpkg-shlibdeps, with the man page and the package's documents gzipped as
# Debian has them.

set(CPACK_PACKAGE_NAME vcraft-colors)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vcraft-colors RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/share/VCRAFT.CFG
                ${PROJECT_SOURCE_DIR}/share/package/copyright DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vcraft-colors-${PROJECT_VERSION}-windows-x86_64)
else()
  include(GNUInstallDirs)
  install(TARGETS vcraft-colors RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  find_program(GZIP gzip REQUIRED)
  function(vcraft_gzip source target)
    add_custom_command(OUTPUT ${target} COMMAND ${GZIP} -9nc ${source} > ${target} DEPENDS ${source} VERBATIM)
  endfunction()
  vcraft_gzip(${PROJECT_SOURCE_DIR}/man/vcraft-colors.1 ${PROJECT_BINARY_DIR}/vcraft-colors.1.gz)
  vcraft_gzip(${PROJECT_SOURCE_DIR}/share/package/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_target(vcraft_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/vcraft-colors.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/vcraft-colors.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/share/package/copyright
                ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The README's pages and pictures, where its links look for them.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_VENDOR "the vcraft-colors developers")
  set(VCRAFT_MAINTAINER "vcraft-colors developers <vcraft-colors@example.org>" CACHE STRING
      "The package's Maintainer: set it to a real address for a package that is handed out")
  set(CPACK_PACKAGE_CONTACT "${VCRAFT_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour-setup screen of a CV writing package")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Shows a live preview of the package's data-entry screen in the six colours
kept in VCRAFT.CFG, and lets them be changed from the keyboard (F1), or
read and written from scripts with --show and --set.")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(CPack)
