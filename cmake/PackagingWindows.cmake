# The Windows release: a ZIP of the program and its documents, and an
# installer made with NSIS (cmake/nsis/NSIS.template.in). Both from
#   cpack   (in the build folder)
install(TARGETS torvane RUNTIME DESTINATION .)
install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TORVANE developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A game of twenty-one for the console")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The export table, which names the routines of the run-time stop's report,
# stays; the debugging sections go.
set(CPACK_STRIP_FILES ON)

set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_PACKAGE_INSTALL_DIRECTORY TORVANE)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY TORVANE)
set(CPACK_NSIS_PACKAGE_NAME TORVANE)
set(CPACK_NSIS_DISPLAY_NAME "TORVANE ${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
