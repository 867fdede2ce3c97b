# Install rules and packages: `cmake --install` puts the program in bin/, the man page
# in share/man/man1/ and the README and the example lists in share/doc/ovx2bbs/;
# `cpack -G DEB` (Linux build) and `cpack -G ZIP` (Windows build) package the same.
# The help and the man page name the doc folder of the prefix the build folder was
# made with (CMAKE_INSTALL_PREFIX), so that is where the install and the Debian
# package put it.
include(GNUInstallDirs)

# In the Windows zip the program stands beside its README, where a user looks first.
if(WIN32)
  install(TARGETS ovx2bbs RUNTIME DESTINATION .)
else()
  install(TARGETS ovx2bbs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(doc_sources README.md examples/ovxareas.ini examples/ovxareas-utf8.ini)
if(WIN32)
  # A Windows user opens them in Notepad: CR LF line ends, and the README as .txt. The
  # code page 866 example already has CR LF; the others are written anew.
  # The README a Windows user opens first begins with what concerns the zip; the
  # rest, the Debian build included, follows it.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    README.md doc/README-windows.txt.in)
  file(READ doc/README-windows.txt.in windows_part)
  file(READ README.md readme)
  file(WRITE ${PROJECT_BINARY_DIR}/zip/README.in "${windows_part}${readme}")
  configure_file(${PROJECT_BINARY_DIR}/zip/README.in ${PROJECT_BINARY_DIR}/zip/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(examples/ovxareas-utf8.ini ${PROJECT_BINARY_DIR}/zip/ovxareas-utf8.ini
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/zip/README.txt examples/ovxareas.ini
    ${PROJECT_BINARY_DIR}/zip/ovxareas-utf8.ini DESTINATION .)
else()
  # Debian keeps man pages and changelogs gzip-compressed (-n: no time stamp, so the
  # package is the same from every build).
  configure_file(doc/ovx2bbs.1.in ${PROJECT_BINARY_DIR}/ovx2bbs.1 @ONLY)
  set(man_gz ${PROJECT_BINARY_DIR}/ovx2bbs.1.gz)
  set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${man_gz}
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/ovx2bbs.1 > ${man_gz}
    DEPENDS ${PROJECT_BINARY_DIR}/ovx2bbs.1)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/doc/changelog > ${changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog)
  add_custom_target(docs ALL DEPENDS ${man_gz} ${changelog_gz})
  install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc_sources} ${changelog_gz} doc/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ovx2bbs)
set(CPACK_PACKAGE_VENDOR "ovx2bbs developers")
set(CPACK_PACKAGE_CONTACT "ovx2bbs developers <ovx2bbs@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Orvex areas list to Tornado or Maximus file areas converter")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary before it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "ovx2bbs reads the file-area definitions of an Orvex areas list and appends
every area a BBS does not have yet to its file-area file, as Tornado 1.x
[FileArea] blocks or as numbered Maximus 3.x FileArea blocks. It only ever
appends, so it can be run again after new areas were added to the list.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  # Unpacked, the zip makes one folder of the same name.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ovx2bbs-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The package puts the files where the build folder's program and man page say
  # they are; a Debian package wants that to be /usr (cmake/cpack_options.cmake).
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
endif()
include(CPack)
