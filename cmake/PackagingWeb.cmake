# The web release: torvane-VERSION-web.zip (the version of cmake/Version.cmake,
# as every package has it), the page's folder build-web/web/ as the folder
# torvane-VERSION-web, to serve from any static web server.
set(TORVANE_WEB_RELEASE torvane-${TORVANE_VERSION}-web)
set(TORVANE_WEB_ZIP ${CMAKE_BINARY_DIR}/${TORVANE_WEB_RELEASE}.zip)
add_custom_command(OUTPUT ${TORVANE_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/release/${TORVANE_WEB_RELEASE}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TORVANE_WEB_DIR} ${CMAKE_BINARY_DIR}/release/${TORVANE_WEB_RELEASE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/release
          ${CMAKE_COMMAND} -E tar cf ${TORVANE_WEB_ZIP} --format=zip ${TORVANE_WEB_RELEASE}
  DEPENDS torvane torvane_web_files ${TORVANE_WEB_DIR}/index.html ${TORVANE_WEB_DIR}/icon.png
          ${TORVANE_WEB_DIR}/sw.js
  COMMENT "Packing ${TORVANE_WEB_RELEASE}.zip"
  VERBATIM)
add_custom_target(web-zip DEPENDS ${TORVANE_WEB_ZIP})
