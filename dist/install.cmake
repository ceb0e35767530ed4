# What `cmake --install` puts where (GNU layout under CMAKE_INSTALL_PREFIX), and the
# Debian package `cpack -G DEB` builds from it.
include(GNUInstallDirs)

install(TARGETS ferrovan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/ferrovan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/ferrovan.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The man page carries the version; Debian wants it compressed.
configure_file(${PROJECT_SOURCE_DIR}/dist/ferrovan.1 ${PROJECT_BINARY_DIR}/dist/ferrovan.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/ferrovan.1.gz
                   COMMAND ${GZIP_PROGRAM} -9nf -k ${PROJECT_BINARY_DIR}/dist/ferrovan.1
                   DEPENDS ${PROJECT_BINARY_DIR}/dist/ferrovan.1
                   COMMENT "Compressing the man page")
add_custom_target(ferrovan_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/dist/ferrovan.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/dist/ferrovan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog ${PROJECT_BINARY_DIR}/dist/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9nf -k ${PROJECT_BINARY_DIR}/dist/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/dist/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(ferrovan_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/dist/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${PROJECT_BINARY_DIR}/dist/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ferrovan)

set(CPACK_PACKAGE_NAME ferrovan)
set(CPACK_PACKAGE_VENDOR "Quillmark")
set(CPACK_PACKAGE_CONTACT "Ferrovan maintainers <ferrovan@quillmark.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy data from SQLite database files into DB2")
set(CPACK_PACKAGE_DESCRIPTION
    "Ferrovan copies tables and query results from SQLite database files into\n"
    "IBM DB2 through ODBC, interactively in a desktop window or unattended from\n"
    "the command line with session files. The desktop window needs a display;\n"
    "without one the program keeps to the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/ferrovan/")
# The libraries the executable links (Qt, SQLite, the ODBC driver manager, PCRE2) come
# from dpkg-shlibdeps. Qt's widget libraries are loaded on a server too, but no X server
# is needed there: without a display the program never opens a window. The ODBC tools
# register the DB2 driver; certificates let the report and version check use https.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc-common")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbcinst, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
