# The web page's build with emscripten: the game's exceptions (the program's
# end and the run-time stop) as emscripten's JavaScript-based ones, which
# work together with ASYNCIFY; the key read and the pauses suspend the game
# through ASYNCIFY, whose stack of saved frames must hold the game's deepest
# call chain.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
                 # The run-time stop's report names the routines from the
                 # module's name section, and locates the failing call
                 # (__builtin_return_address) in the engine's stack trace.
                 --profiling-funcs -sUSE_OFFSET_CONVERTER
                 --pre-js=${CMAKE_CURRENT_SOURCE_DIR}/src/screen/web/stack.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/src/screen/web/stack.js)

# torvane_web_page(TARGET): TARGET is the page's program: build-web/web/
# holds the page, torvane.js (the module with the page's script) and
# torvane.wasm.
set(TORVANE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
function(torvane_web_page target)
  set(page ${CMAKE_CURRENT_SOURCE_DIR}/src/screen/web)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TORVANE_WEB_DIR} SUFFIX .js)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web --pre-js=${page}/page.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page}/page.js
               ${CMAKE_CURRENT_SOURCE_DIR}/src/screen/web/stack.js)
  configure_file(${page}/index.html ${TORVANE_WEB_DIR}/index.html COPYONLY)
endfunction()
