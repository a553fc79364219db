# The web page's build with emscripten: the game's exceptions (the program's
# end and the run-time stop) as emscripten's JavaScript-based ones, which
# work together with ASYNCIFY; the key read and the pauses suspend the game
# through ASYNCIFY, whose stack of saved frames must hold the game's deepest
# call chain.
add_compile_options(-fexceptions)
set(TORVANE_WEB_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/screen/web)
set(TORVANE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
include(${CMAKE_CURRENT_LIST_DIR}/Icon.cmake)
find_program(TORVANE_BUILD_PYTHON python3 NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# torvane_web_module(TARGET [PRE_JS...]): TARGET is a module of the game,
# the page's or the tests', with these scripts run before it starts.
function(torvane_web_module target)
  set(scripts ${TORVANE_WEB_SOURCE}/stack.js ${TORVANE_WEB_SOURCE}/compiling.js ${ARGN})
  # The module is linked again when one of its scripts or lists changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${scripts}
               ${TORVANE_WEB_SOURCE}/return_address.js ${TORVANE_WEB_SOURCE}/not_suspending.json
               ${TORVANE_WEB_SOURCE}/routine_starts.py)
  # Where each routine's code begins, for the report in an engine whose
  # stack trace gives no call's offset: a section appended to the module.
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${TORVANE_BUILD_PYTHON} ${TORVANE_WEB_SOURCE}/routine_starts.py
                             $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.wasm
                     VERBATIM)
  target_link_options(${target} PRIVATE -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
                      # Routines that never wait for a key or a pause, though
                      # they call through pointers or catch exceptions: the
                      # C++ library's, the key events' (called by the page
                      # between the game's waits) and the stop's report.
                      # ASYNCIFY leaves them as they are, which makes the
                      # module smaller and quicker to compile.
                      -sASYNCIFY_REMOVE=@${TORVANE_WEB_SOURCE}/not_suspending.json
                      # The run-time stop's report names the routines from the
                      # module's name section, and locates the failing call
                      # (__builtin_return_address) in the engine's stack trace.
                      # Routines with one caller stay routines of their own,
                      # as the other platforms' reports name them.
                      --profiling-funcs --js-library=${TORVANE_WEB_SOURCE}/return_address.js
                      -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=0
                      # The few allocations (the report's text, the exceptions,
                      # ASYNCIFY's saved frames) need no more than emscripten's
                      # small allocator, a fraction of dlmalloc's code.
                      -sMALLOC=emmalloc)
  foreach(script ${scripts})
    target_link_options(${target} PRIVATE --pre-js=${script})
  endforeach()
endfunction()

# The files the page's worker keeps for a start without the network, the
# page first.
set(TORVANE_WEB_CACHED_FILES index.html torvane.js torvane.wasm icon.png manifest.json
    icon-192.png icon-512.png)

# torvane_web_page(TARGET): TARGET is the page's program: build-web/web/
# holds the page, torvane.js (the module with the page's scripts),
# torvane.wasm, the page's icon, icon.png (64 pixels, which browsers scale
# down to 32 and 16 without blurring the picture's 16x16 grid), the manifest
# with its icons of 192 and 512 pixels, and the worker sw.js.
function(torvane_web_page target)
  torvane_web_module(${target} ${TORVANE_WEB_SOURCE}/page.js ${TORVANE_WEB_SOURCE}/touch.js
                     ${TORVANE_WEB_SOURCE}/reader.js ${TORVANE_WEB_SOURCE}/offline.js)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TORVANE_WEB_DIR} SUFFIX .js)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web)
  configure_file(${TORVANE_WEB_SOURCE}/index.html ${TORVANE_WEB_DIR}/index.html COPYONLY)
  configure_file(${TORVANE_WEB_SOURCE}/manifest.json ${TORVANE_WEB_DIR}/manifest.json COPYONLY)
  set(icons)
  foreach(size 64 192 512)
    set(name icon-${size}.png)
    if(size EQUAL 64)
      set(name icon.png)
    endif()
    torvane_icon(${TORVANE_WEB_DIR}/${name} png ${size})
    list(APPEND icons ${TORVANE_WEB_DIR}/${name})
  endforeach()
  add_custom_target(${target}_icon DEPENDS ${icons})
  add_dependencies(${target} ${target}_icon)
  string(REPLACE ";" "\\;" files "${TORVANE_WEB_CACHED_FILES}")
  add_custom_command(OUTPUT ${TORVANE_WEB_DIR}/sw.js
                     COMMAND ${CMAKE_COMMAND} -DVERSION=${TORVANE_VERSION} -DFOLDER=${TORVANE_WEB_DIR}
                             -DFILES=${files} -DTEMPLATE=${TORVANE_WEB_SOURCE}/sw.js.in
                             -P ${PROJECT_SOURCE_DIR}/cmake/WebWorker.cmake
                     # The target stands for torvane.js and torvane.wasm.
                     DEPENDS ${target} ${TORVANE_WEB_DIR}/index.html ${TORVANE_WEB_DIR}/manifest.json
                             ${icons} ${TORVANE_WEB_SOURCE}/sw.js.in
                             ${PROJECT_SOURCE_DIR}/cmake/WebWorker.cmake
                     VERBATIM)
  add_custom_target(torvane_web_files ALL DEPENDS ${TORVANE_WEB_DIR}/sw.js)
endfunction()
