# The DOS releases, both from
#   cpack   (in the build folder, after the build)
# torvane-VERSION-dos.zip, for DOSBox and for copying anywhere: TORVANE.EXE,
# the players' README.TXT and LICENSE.TXT side by side.
# torvane-VERSION-freedos.zip, in FreeDOS's package layout, every name 8.3
# and in capitals, installed under %DOSDIR% by its package managers:
#   APPINFO/TORVANE.LSM        the package's description (LSM)
#   GAMES/TORVANE/TORVANE.EXE  the program, in the group of games
#   DOC/TORVANE/README.TXT     the players' text and the licence
#   DOC/TORVANE/LICENSE.TXT
#   LINKS/TORVANE.BAT          starts the program from any folder (LINKS is on
#                              FreeDOS's PATH)
#   SOURCE/TORVANE/SOURCES.ZIP the sources the program is built from, with
#                              their own names, which are not all 8.3
# Every text beside the program is in DOS's line ends (CR LF).
set(TORVANE_DOS_TEXT_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/DosText.cmake)
set(TORVANE_DOS_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/dos)
if(TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  string(TIMESTAMP TORVANE_ENTERED_DATE "%Y-%m-%d" UTC)
else()
  _torvane_epoch_time(TORVANE_ENTERED_DATE "${TORVANE_SOURCE_DATE_EPOCH}" "%Y-%m-%d")
endif()

# _torvane_dos_text(SOURCE NAME): SOURCE as NAME in the build folder, by
# DosText.cmake.
set(TORVANE_DOS_TEXTS "")
function(_torvane_dos_text source name)
  set(output ${CMAKE_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output}
            -DTORVANE_VERSION=${TORVANE_VERSION} -DTORVANE_ENTERED_DATE=${TORVANE_ENTERED_DATE}
            -P ${TORVANE_DOS_TEXT_SCRIPT}
    DEPENDS ${source} ${TORVANE_DOS_TEXT_SCRIPT} VERBATIM)
  set(TORVANE_DOS_TEXTS ${TORVANE_DOS_TEXTS} ${output} PARENT_SCOPE)
endfunction()
_torvane_dos_text(${TORVANE_DOS_PACKAGING}/README.TXT README.TXT)
_torvane_dos_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.TXT)
_torvane_dos_text(${TORVANE_DOS_PACKAGING}/TORVANE.LSM TORVANE.LSM)
_torvane_dos_text(${TORVANE_DOS_PACKAGING}/TORVANE.BAT TORVANE.BAT)

# The sources: the files git keeps, in a checkout; elsewhere (a tarball)
# every file of the source folder but the build folders'.
if(NOT _git_top STREQUAL "")
  execute_process(COMMAND ${GIT_EXECUTABLE} -c core.quotePath=false ls-files
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE sources
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" sources "${sources}")
else()
  file(GLOB_RECURSE sources LIST_DIRECTORIES FALSE RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/*)
  list(FILTER sources EXCLUDE REGEX "^(build[^/]*|\\.git)/")
endif()
list(SORT sources)
set(TORVANE_DOS_SOURCE_LIST ${CMAKE_BINARY_DIR}/freedos/sources.txt)
string(REPLACE ";" "\n" source_lines "${sources}")
file(WRITE ${TORVANE_DOS_SOURCE_LIST}.new "${source_lines}\n")
file(COPY_FILE ${TORVANE_DOS_SOURCE_LIST}.new ${TORVANE_DOS_SOURCE_LIST} ONLY_IF_DIFFERENT)
file(REMOVE ${TORVANE_DOS_SOURCE_LIST}.new)
set(TORVANE_DOS_SOURCES_ZIP ${CMAKE_BINARY_DIR}/freedos/SOURCES.ZIP)
set(mtime "")
if(NOT TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  _torvane_epoch_time(mtime "${TORVANE_SOURCE_DATE_EPOCH}" "--mtime=%Y-%m-%d %H:%M:%S UTC")
endif()
list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE source_paths)
add_custom_command(OUTPUT ${TORVANE_DOS_SOURCES_ZIP}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${TORVANE_DOS_SOURCES_ZIP} --format=zip ${mtime}
          --files-from=${TORVANE_DOS_SOURCE_LIST}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${TORVANE_DOS_SOURCE_LIST} ${source_paths}
  COMMENT "Zipping the sources for the FreeDOS package" VERBATIM)
add_custom_target(torvane_dos_texts ALL DEPENDS ${TORVANE_DOS_TEXTS} ${TORVANE_DOS_SOURCES_ZIP})

set(TORVANE_DOS_EXE ${CMAKE_BINARY_DIR}/TORVANE.EXE)
install(FILES ${TORVANE_DOS_EXE} ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT
        DESTINATION . COMPONENT dos)
install(FILES ${CMAKE_BINARY_DIR}/TORVANE.LSM DESTINATION APPINFO COMPONENT freedos)
install(FILES ${TORVANE_DOS_EXE} DESTINATION GAMES/TORVANE COMPONENT freedos)
install(FILES ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT
        DESTINATION DOC/TORVANE COMPONENT freedos)
install(FILES ${CMAKE_BINARY_DIR}/TORVANE.BAT DESTINATION LINKS COMPONENT freedos)
install(FILES ${TORVANE_DOS_SOURCES_ZIP} DESTINATION SOURCE/TORVANE COMPONENT freedos)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${TORVANE_VERSION})
set(CPACK_PACKAGE_VENDOR "The TORVANE developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A game of twenty-one for MS-DOS")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# One ZIP for each of the two layouts.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL dos freedos)
set(CPACK_ARCHIVE_DOS_FILE_NAME torvane-${TORVANE_VERSION}-dos)
set(CPACK_ARCHIVE_FREEDOS_FILE_NAME torvane-${TORVANE_VERSION}-freedos)
include(CPack)
