# Install rules beyond the program itself, and the packages CPack makes of them:
#   native build:  a Debian package, txtsite_<version>_<arch>.deb
#   Windows build: a zip holding txtsite.exe and README.md
# ./make-packages runs both; `cpack` in one build folder makes that folder's package.

set(CPACK_PACKAGE_NAME txtsite)
set(CPACK_PACKAGE_VENDOR "txtsite")
set(CPACK_PACKAGE_CONTACT "txtsite maintainers <txtsite@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish a folder of plain-text articles as a static web site")
set(CPACK_PACKAGE_DESCRIPTION "\
txtsite turns every .TXT article of a folder into an HTML page, writes an index
page that links them all, and copies the pictures and attachments that the
articles name into the site's picture folder. Articles are windows-1250 text with
an optional underlined title line, and the pages are written for windows-1250.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # The zip is what a Windows user unpacks: the program and its guide side by side,
  # not a Unix tree with bin/. Only this component goes into the archive.
  install(TARGETS txtsite RUNTIME DESTINATION . COMPONENT windows_zip)
  install(FILES README.md DESTINATION . COMPONENT windows_zip)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
else()
  install(FILES doc/txtsite.1 DESTINATION share/man/man1)
  install(FILES README.md DESTINATION share/doc/txtsite)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME txtsite)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # dpkg-shlibdeps (package dpkg-dev) reads the real library needs off the binary;
  # without it, name the C and C++ runtimes that every g++ build links against.
  find_program(TXTSITE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TXTSITE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
