# The Windows console program: its version resource and icon, static linking, and the
# Wine that runs the cross-built programs here (ctest).
enable_language(RC)
if(TORVANE_SANITIZE OR TORVANE_FUZZ)
  message(FATAL_ERROR "MinGW-w64 has neither AddressSanitizer nor libFuzzer: build those on Linux")
endif()

# Name, version and licence, as Explorer's Properties show them.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TORVANE_COPYRIGHT REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT TORVANE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TORVANE_LICENCE LIMIT_COUNT 1)
# The game's icon, the web page's picture, as Explorer, the taskbar and the
# installer's Start-menu entry show it.
include(${CMAKE_CURRENT_LIST_DIR}/Icon.cmake)
set(TORVANE_WINDOWS_ICON ${PROJECT_BINARY_DIR}/torvane.ico)
torvane_icon(${TORVANE_WINDOWS_ICON} ico)
configure_file(${PROJECT_SOURCE_DIR}/src/shell/windows/version.rc.in ${PROJECT_BINARY_DIR}/version.rc @ONLY)
target_sources(torvane PRIVATE ${PROJECT_BINARY_DIR}/version.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/version.rc PROPERTIES OBJECT_DEPENDS ${TORVANE_WINDOWS_ICON})

# One program that runs on every 64-bit Windows as it is: the C and C++
# run-times and the threads library linked in, so that it imports only the
# system's own DLLs. The linker keeps only the sections the game reaches (or
# exports). The tests, made later, are linked the same way, so that Wine runs them
# without the compiler's DLLs.
target_link_options(torvane PRIVATE -static LINKER:--gc-sections)
add_link_options(-static)

# Wine, for the programs built here: the tests, through ctest, and anything
# else run from the build. Each build has a Wine prefix of its own.
find_program(TORVANE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TORVANE_WINE)
  set(TORVANE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  # Every test run under Wine needs this fixture: the home folder is listed
  # before the first and compared after the last (tests/windows/home_test.sh).
  set(TORVANE_WINE_FIXTURE FIXTURES_REQUIRED wine_home)
  set_target_properties(torvane PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
elseif(TORVANE_TESTS)
  message(FATAL_ERROR "The Windows tests run under Wine: install wine64 or configure with -DTORVANE_TESTS=OFF")
endif()
