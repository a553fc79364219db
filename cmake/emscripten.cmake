# Building the web page with Debian's emscripten:
#   cmake -S . -B build-web -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
# The compiler's own CMake platform file does the work; this file finds it
# from em++ on PATH (or /usr/share/emscripten), runs the compiler's
# JavaScript tools with the node modules Debian installs, and runs the
# built tests under node.
find_program(TORVANE_EMXX em++ PATHS /usr/share/emscripten NO_CACHE)
if(NOT TORVANE_EMXX)
  message(FATAL_ERROR "em++ not found: install Debian's emscripten package")
endif()
file(REAL_PATH "${TORVANE_EMXX}" _emxx)
get_filename_component(_emscripten_root "${_emxx}" DIRECTORY)
set(_platform "${_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${_platform}")
  message(FATAL_ERROR "emscripten's CMake platform file is not at ${_platform}")
endif()
include("${_platform}")

# Debian's node finds Debian's node modules (acorn, which the compiler's
# JavaScript optimiser needs) by itself; another node first on PATH does not.
find_path(TORVANE_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs NO_CACHE
          NO_CMAKE_FIND_ROOT_PATH)
if(TORVANE_NODE_MODULES)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TORVANE_NODE_MODULES})
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${TORVANE_NODE_MODULES})
endif()

# The tests run under node. Its own fetch (node 18 and later) cannot load the
# .wasm beside the script from a path: the file system reads it instead.
find_program(TORVANE_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
execute_process(COMMAND ${TORVANE_NODE} --no-experimental-fetch -e 0 RESULT_VARIABLE _no_fetch
                OUTPUT_QUIET ERROR_QUIET)
if(_no_fetch EQUAL 0)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_NODE} --no-experimental-fetch)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVANE_NODE})
endif()

# The page is what players download: optimised, without debug information
# (which would be most of torvane.wasm), unless a build type is given.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")
endif()
