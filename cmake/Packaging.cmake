# Installation and the Debian package: the game binary goes to the games
# directory and its manual page to section 6, as Debian games have them.
include(GNUInstallDirs)

# GNUInstallDirs names no games directory; Debian puts games in /usr/games.
set(TORVANE_INSTALL_GAMESDIR "games" CACHE STRING "Folder of the game binary, under the prefix unless absolute")

install(TARGETS torvane RUNTIME DESTINATION ${TORVANE_INSTALL_GAMESDIR})
install(FILES man/torvane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(TORVANE_PACKAGE_MAINTAINER "TORVANE developers <torvane@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "game of twenty-one for the terminal")
# One paragraph, in lines that fit the package tools' 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "TORVANE is a game of twenty-one for one person against the computer on an\n"
  "80x25 text terminal. The player opens an account under a name, stakes money\n"
  "on every hand, draws or stands by single keys while the computer plays by\n"
  "its own rule, and plays hand after hand until one side has no money left.\n"
  "The money is saved at the start of every hand, so a match can be resumed in\n"
  "a later run.")
set(CPACK_PACKAGE_CONTACT "${TORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the binary links, the terminal library among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian keeps manual pages compressed; a plain install keeps the page as it is.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManual.cmake)
include(CPack)

# The install rules, the manual page and the package, each checked from the built tree.
if(TORVANE_TESTS)
  set(_package_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/package)
  add_test(NAME package.install
           COMMAND bash ${_package_tests}/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.manual COMMAND bash ${_package_tests}/manual_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.deb
           COMMAND bash ${_package_tests}/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                   ${PROJECT_VERSION})
  set_tests_properties(package.install package.manual package.deb PROPERTIES TIMEOUT 300)
endif()
