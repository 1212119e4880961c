# Install rules beyond the program itself, and the packages CPack makes of them:
#   native build:  a Debian package, txtsite_<version>-<release>_<arch>.deb
#   Windows build: a zip of txtsite.exe, README.md, LICENSE and the sample articles
# ./make-packages builds both from a clean configuration; `cpack` in one build
# folder makes that folder's package.
#
# Both packages are reproducible: CPack, the linker and string(TIMESTAMP) take
# every time stamp from SOURCE_DATE_EPOCH when it is set (make-packages sets it to
# the last commit's date), and nothing here records the build folder.

set(CPACK_PACKAGE_NAME txtsite)
set(CPACK_PACKAGE_VENDOR "the txtsite developers")
# example.org is reserved for examples and never delivers mail: the project has no
# public address, and the README says so.
set(CPACK_PACKAGE_CONTACT "txtsite developers <txtsite@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish a folder of plain-text articles as a static web site")
# Debian shows these lines as they are: at most 79 characters each.
set(CPACK_PACKAGE_DESCRIPTION "\
txtsite is a command-line tool for anyone who keeps articles as plain text and
wants them on a small web site. Every .TXT article of a folder becomes an HTML
page, an index page links them all, and the pictures and attachments that the
articles name are copied into the site's picture folder.

Articles are windows-1250 text with an optional underlined title line; the
pages are written in that character set for the Czech language.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

# The sample articles and what they name, without the pages and copies of a run
# that published them in place.
set(TXTSITE_EXAMPLES_OUTPUT PATTERN "*.htm" EXCLUDE PATTERN "OBRAZKY" EXCLUDE)

if(WIN32)
  # The zip is what a Windows user unpacks: the program, its guide with the
  # guide's picture, the licence and the sample articles side by side, not a Unix
  # tree with bin/. Only this component goes into the archive.
  install(TARGETS txtsite RUNTIME DESTINATION . COMPONENT windows_zip)
  install(FILES README.md LICENSE DESTINATION . COMPONENT windows_zip)
  install(FILES doc/sample-site.png DESTINATION doc COMPONENT windows_zip)
  install(DIRECTORY examples DESTINATION . COMPONENT windows_zip ${TXTSITE_EXAMPLES_OUTPUT})
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
else()
  set(TXTSITE_DEBIAN_RELEASE 1)
  set(TXTSITE_DEBIAN_VERSION "${PROJECT_VERSION}-${TXTSITE_DEBIAN_RELEASE}")
  set(txtsite_doc share/doc/txtsite)
  set(txtsite_staged ${PROJECT_BINARY_DIR}/package)

  # The README is the user guide; its picture and the sample folder it points to
  # lie beside it under the same relative names, so that its links hold.
  install(FILES README.md DESTINATION ${txtsite_doc})
  install(FILES doc/sample-site.png DESTINATION ${txtsite_doc}/doc)
  install(DIRECTORY examples DESTINATION ${txtsite_doc} ${TXTSITE_EXAMPLES_OUTPUT})

  # The licence in Debian's machine-readable copyright format, made from LICENSE
  # so that the two never disagree.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE txtsite_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" txtsite_copyright_line "${txtsite_license}")
  set(TXTSITE_COPYRIGHT "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n(Permission )" "\\1" txtsite_license "${txtsite_license}")
  string(STRIP "${txtsite_license}" txtsite_license)
  string(REPLACE "\n\n" "\n.\n" txtsite_license "${txtsite_license}")
  string(REPLACE "\n" "\n " TXTSITE_LICENSE_TEXT " ${txtsite_license}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${txtsite_staged}/copyright @ONLY)
  install(FILES ${txtsite_staged}/copyright DESTINATION ${txtsite_doc})

  # The man page and the changelog compressed as Debian ships them, without the
  # name and time that gzip would otherwise record.
  find_program(TXTSITE_GZIP gzip REQUIRED)
  string(TIMESTAMP TXTSITE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
  function(txtsite_gzip source name)
    add_custom_command(OUTPUT ${txtsite_staged}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${txtsite_staged}/${name}
      COMMAND ${TXTSITE_GZIP} -9nf ${txtsite_staged}/${name}
      DEPENDS ${source} VERBATIM)
  endfunction()
  txtsite_gzip(${PROJECT_SOURCE_DIR}/doc/txtsite.1 txtsite.1)
  txtsite_gzip(${PROJECT_BINARY_DIR}/changelog.Debian changelog.Debian)
  add_custom_target(txtsite_package_files ALL
    DEPENDS ${txtsite_staged}/txtsite.1.gz ${txtsite_staged}/changelog.Debian.gz)
  install(FILES ${txtsite_staged}/txtsite.1.gz DESTINATION share/man/man1)
  install(FILES ${txtsite_staged}/changelog.Debian.gz DESTINATION ${txtsite_doc})
  install(FILES cmake/debian/lintian-overrides DESTINATION share/lintian/overrides RENAME txtsite)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME txtsite)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${TXTSITE_DEBIAN_RELEASE})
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
