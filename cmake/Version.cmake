# The version of a build and the time of its packages, decided from the
# source alone: the same for the Debian, RPM and Arch packages, the Windows
# ZIP, its installer and the program's version resource.
#
# The rule (CONTRIBUTING.md, "The change log"): in a git checkout, a build
# is the release VERSION when its commit is the one that gave CHANGELOG.md
# its section "## [VERSION] - DATE" (the newest release), the Unreleased
# section is empty, and no tracked file differs from the commit. Any other
# state of a git checkout is VERSION+gitDATE.COMMIT (".dirty" after it with
# changes to tracked files): the newest release it comes after, the
# commit's day, which sorts later states later, and the commit. A source
# that is no git checkout is VERSION when its Unreleased section is empty
# and VERSION+unreleased otherwise. The version in CMakeLists.txt must be
# the change log's newest release.
#
# A source tarball (the dist target) is no git checkout: the version of the
# commit it was made from is written into its file VERSION, the version on
# the first line and the commit's time on the second, and that file decides.
#
# Included from CMakeLists.txt it sets
#   TORVANE_VERSION            the version string
#   TORVANE_RELEASED           ON for a release
#   TORVANE_COMMIT_VERSION     the commit's version, whatever the checkout's
#                              tracked files say (no ".dirty"): the version of
#                              the tarball that git archive makes of it
#   TORVANE_SOURCE_DATE_EPOCH  the packages' time, empty where none is known
#   TORVANE_PACKAGE_TIME_FROM  where that time came from
# Run as a script it prints the version:
#   cmake -P cmake/Version.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(_torvane_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The project's version from CMakeLists.txt, read the same way in both uses.
file(STRINGS "${_torvane_source}/CMakeLists.txt" _project REGEX "^project\\(torvane VERSION [0-9.]+ ")
if(NOT _project MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+) ")
  message(FATAL_ERROR "CMakeLists.txt: no line \"project(torvane VERSION X.Y.Z ...\"")
endif()
set(_torvane_number "${CMAKE_MATCH_1}")

# The change log: is anything listed under Unreleased, and which release is
# newest.
file(STRINGS "${_torvane_source}/CHANGELOG.md" _lines)
set(_section "")
set(_unreleased_entries FALSE)
set(_newest "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^## ")
    if(_line MATCHES "^## \\[?Unreleased\\]?$")
      set(_section unreleased)
    elseif(_line MATCHES "^## \\[([0-9][^]]*)\\] - ")
      set(_newest "${CMAKE_MATCH_1}")
      break()
    else()
      set(_section "")
    endif()
  elseif(_section STREQUAL "unreleased" AND _line MATCHES "[^ \t]")
    set(_unreleased_entries TRUE)
  endif()
endforeach()
if(NOT _newest STREQUAL _torvane_number)
  message(FATAL_ERROR "CMakeLists.txt gives version ${_torvane_number}, but the newest release in "
                      "CHANGELOG.md is '${_newest}': a release sets both")
endif()

# The git checkout whose top is this source, if any.
set(_git_top "")
set(_commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel WORKING_DIRECTORY ${_torvane_source}
                  OUTPUT_VARIABLE _git_top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _git_top STREQUAL "")
    file(REAL_PATH "${_git_top}" _git_top)
    file(REAL_PATH "${_torvane_source}" _real_source)
    if(NOT _git_top STREQUAL _real_source)
      set(_git_top "")
    endif()
  endif()
endif()
# Why the version and the package time cannot come from git, for the
# configure's messages.
if(NOT GIT_FOUND)
  set(_without_git "git is not installed")
else()
  set(_without_git "the source is no git checkout")
endif()
# _torvane_git(OUT ARGS...): git's output in OUT, empty when git fails.
function(_torvane_git out)
  execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN} WORKING_DIRECTORY ${_torvane_source}
                  OUTPUT_VARIABLE text RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# _torvane_epoch_time(OUT SECONDS FORMAT): the time SECONDS after 1970 in UTC,
# formatted as string(TIMESTAMP) does.
function(_torvane_epoch_time out seconds format)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  string(TIMESTAMP text "${format}" UTC)
  if(saved STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
if(NOT _git_top STREQUAL "")
  _torvane_git(_commit log -1 --format=%h --abbrev=12)
endif()

set(TORVANE_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  set(TORVANE_PACKAGE_TIME_FROM "the environment")
else()
  set(TORVANE_PACKAGE_TIME_FROM "the clock")
endif()
set(_changes "")
set(_cut_here FALSE)
if(NOT _commit STREQUAL "")
  _torvane_git(_commit_time log -1 --format=%ct)
  _torvane_git(_changes status --porcelain --untracked-files=no)
  # The commit that gave the change log its newest release's heading, as
  # scripts/check-changelog.sh finds it: is it this one?
  _torvane_git(_head rev-parse HEAD)
  _torvane_git(_cuts log --reverse --format=%H "-S## [${_newest}] - " -- CHANGELOG.md)
  string(REGEX MATCH "^[0-9a-f]+" _cut "${_cuts}")
  if(NOT _head STREQUAL "" AND _cut STREQUAL _head)
    set(_cut_here TRUE)
  endif()
  if(TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
    set(TORVANE_SOURCE_DATE_EPOCH "${_commit_time}")
    set(TORVANE_PACKAGE_TIME_FROM "the last commit")
  endif()
endif()
if(NOT TORVANE_SOURCE_DATE_EPOCH STREQUAL "" AND NOT TORVANE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${TORVANE_SOURCE_DATE_EPOCH}'")
endif()

set(TORVANE_VERSION "${_torvane_number}")
set(TORVANE_RELEASED ON)
set(_version_file "${_torvane_source}/VERSION")
if(NOT _commit STREQUAL "")
  if(_unreleased_entries OR NOT _cut_here)
    _torvane_epoch_time(_commit_day "${_commit_time}" "%Y%m%d")
    string(APPEND TORVANE_VERSION "+git${_commit_day}.${_commit}")
  endif()
  set(TORVANE_COMMIT_VERSION "${TORVANE_VERSION}")
  if(NOT _changes STREQUAL "")
    if(TORVANE_VERSION STREQUAL _torvane_number)
      _torvane_epoch_time(_commit_day "${_commit_time}" "%Y%m%d")
      string(APPEND TORVANE_VERSION "+git${_commit_day}.${_commit}")
    endif()
    string(APPEND TORVANE_VERSION ".dirty")
  endif()
elseif(EXISTS "${_version_file}")
  # The tarball's own record; it must be of the release the change log and
  # CMakeLists.txt name, or a state past it.
  file(STRINGS "${_version_file}" _written LIMIT_COUNT 2)
  list(LENGTH _written _written_lines)
  if(_written_lines EQUAL 2)
    list(GET _written 0 TORVANE_VERSION)
    list(GET _written 1 _written_time)
  endif()
  if(NOT _written_lines EQUAL 2 OR NOT _written_time MATCHES "^[0-9]+$"
     OR NOT TORVANE_VERSION MATCHES "^${_torvane_number}(\\+[0-9A-Za-z.]+)?$")
    message(FATAL_ERROR "VERSION: expected the version of release ${_torvane_number} or of a state past it "
                        "on its first line and a time in seconds on its second, not '${_written}'")
  endif()
  if(TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
    set(TORVANE_SOURCE_DATE_EPOCH "${_written_time}")
    set(TORVANE_PACKAGE_TIME_FROM "the source's VERSION file")
  endif()
elseif(_unreleased_entries)
  string(APPEND TORVANE_VERSION "+unreleased")
endif()
if(NOT TORVANE_VERSION STREQUAL _torvane_number)
  set(TORVANE_RELEASED OFF)
endif()
if(NOT DEFINED TORVANE_COMMIT_VERSION)
  set(TORVANE_COMMIT_VERSION "${TORVANE_VERSION}")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${TORVANE_VERSION}")
  return()
endif()

# A new commit, a change of branch or a change to the change log configures
# the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_torvane_source}/CHANGELOG.md)
if(NOT _commit STREQUAL "")
  foreach(_git_file HEAD logs/HEAD packed-refs)
    _torvane_git(_git_path rev-parse --path-format=absolute --git-path ${_git_file})
    if(EXISTS "${_git_path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_git_path}")
    endif()
  endforeach()
endif()
message(STATUS "Version: ${TORVANE_VERSION}")
if(TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  message(STATUS "Package time: the clock at packaging (SOURCE_DATE_EPOCH is unset and ${_without_git})")
else()
  message(STATUS "Package time: SOURCE_DATE_EPOCH ${TORVANE_SOURCE_DATE_EPOCH}, from ${TORVANE_PACKAGE_TIME_FROM}")
endif()
