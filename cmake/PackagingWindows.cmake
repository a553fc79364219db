# The Windows release: a ZIP of the program and its documents, and an
# installer made with NSIS (cmake/nsis/NSIS.template.in). Both from
#   cpack   (in the build folder)
#
# Both hold the program and three texts for players, with Windows' line
# ends so that any editor shows them: README.txt (how to start, the keys,
# the accounts, uninstalling), LICENSE.txt and CHANGELOG.txt.
# _torvane_windows_text(SOURCE NAME): the text SOURCE as NAME in the build,
# with its @VARIABLES@ filled in and CRLF line ends.
function(_torvane_windows_text source name)
  file(READ "${source}" text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${PROJECT_BINARY_DIR}/windows/${name}" "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()
_torvane_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt README.txt)
_torvane_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
_torvane_windows_text(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.txt)
install(TARGETS torvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/LICENSE.txt
              ${PROJECT_BINARY_DIR}/windows/CHANGELOG.txt DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${TORVANE_VERSION})
set(CPACK_PACKAGE_VENDOR "The TORVANE developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A game of twenty-one for the console")
set(CPACK_SYSTEM_NAME win64)
# The ZIP unpacks into one folder, torvane-VERSION-win64 (cmake/PackageWindows.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageWindows.cmake)
# The export table, which names the routines of the run-time stop's report,
# stays; the debugging sections go.
set(CPACK_STRIP_FILES ON)

set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY TORVANE)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY TORVANE)
set(CPACK_NSIS_PACKAGE_NAME TORVANE)
set(CPACK_NSIS_DISPLAY_NAME "TORVANE ${TORVANE_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The installer and its uninstaller show the game's icon (cmake/Windows.cmake).
set(CPACK_NSIS_MUI_ICON ${TORVANE_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${TORVANE_WINDOWS_ICON})
include(CPack)
