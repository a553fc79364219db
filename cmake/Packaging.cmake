# Installation and the Debian package: the game binary goes to the games
# directory and its manual page to section 6, as Debian games have them.
include(GNUInstallDirs)

# GNUInstallDirs names no games directory; Debian puts games in /usr/games.
set(TORVANE_INSTALL_GAMESDIR "games" CACHE STRING "Folder of the game binary, under the prefix unless absolute")

install(TARGETS torvane RUNTIME DESTINATION ${TORVANE_INSTALL_GAMESDIR})
install(FILES man/torvane.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The default names the project, at an address in the reserved top-level
# domain .invalid, which no mail can reach: whoever builds a package to hand
# on sets their own.
set(TORVANE_PACKAGE_MAINTAINER "The TORVANE developers <maintainers@torvane.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its change log")

# The package's version and time come from the source (cmake/Version.cmake).
set(TORVANE_PACKAGE_VERSION ${TORVANE_VERSION})

# The package's /usr/share/doc/torvane: the licence as a machine-readable
# copyright file, and CHANGELOG.md as a Debian change log. Both are written
# here and put into the package by cmake/PackageStaging.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
# A state past the last release gets an entry of its own, UNRELEASED, from the
# change log's Unreleased section, dated to the package's time (without
# one, a source that is no git checkout, to the time of the configure).
set(_snapshot "")
if(NOT TORVANE_RELEASED)
  if(NOT TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
    _torvane_epoch_time(_snapshot_date "${TORVANE_SOURCE_DATE_EPOCH}" "%a, %d %b %Y %H:%M:%S +0000")
  else()
    string(TIMESTAMP _snapshot_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
  set(_snapshot SNAPSHOT "${TORVANE_PACKAGE_VERSION}" "${_snapshot_date}")
endif()
torvane_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/package/changelog
                         "${TORVANE_PACKAGE_MAINTAINER}" ${_snapshot})
# The licence's text after its copyright line, as a DEP-5 licence paragraph:
# each line indented by one blank, an empty one a dot.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.+)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\" before the licence's text")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
file(WRITE ${PROJECT_BINARY_DIR}/package/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
${licence}
")
set(CPACK_TORVANE_COPYRIGHT ${PROJECT_BINARY_DIR}/package/copyright)
set(CPACK_TORVANE_CHANGELOG ${PROJECT_BINARY_DIR}/package/changelog)
set(CPACK_TORVANE_STRIP ${CMAKE_STRIP})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VERSION ${TORVANE_PACKAGE_VERSION})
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
set(CPACK_PACKAGE_VENDOR "The TORVANE developers")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the binary links, the terminal library among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The game's path in the package, for the script to strip.
if(IS_ABSOLUTE "${TORVANE_INSTALL_GAMESDIR}")
  set(CPACK_TORVANE_GAME "${TORVANE_INSTALL_GAMESDIR}/torvane")
else()
  set(CPACK_TORVANE_GAME "${CPACK_PACKAGING_INSTALL_PREFIX}/${TORVANE_INSTALL_GAMESDIR}/torvane")
endif()
# Debian keeps manual pages and change logs compressed; a plain install keeps
# the page as it is and installs neither the change log nor the copyright file.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)
# The RPM package (cpack -G RPM): the same files, the same version and times.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
# RPM summaries begin with a capital, Debian's with a small letter.
set(CPACK_RPM_PACKAGE_SUMMARY "Game of twenty-one for the terminal")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# rpm finds the libraries the game links (its automatic requirements); the
# package owns its own files and its doc folder, not the system's folders.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/games /usr/share/man /usr/share/man/man6)
set(CPACK_PACKAGE_RELOCATABLE OFF)
# The same source gives the same package: the build time and every file's
# time are SOURCE_DATE_EPOCH (cmake/PackageStaging.cmake sets the files'),
# the build host is a fixed word, and rpm adds no build-id links and no
# debug package. rpm's own steps after the install (compressing,
# stripping) are left out: the staging script has done them, as for the
# Debian package.
string(CONCAT CPACK_RPM_SPEC_MORE_DEFINE
  "%define packager ${TORVANE_PACKAGE_MAINTAINER}\n"
  "%define __os_install_post %{nil}\n"
  "%define use_source_date_epoch_as_buildtime 1\n"
  "%define _buildhost reproducible\n"
  "%define _build_id_links none\n"
  "%define debug_package %{nil}")
# cpack takes the package's times from SOURCE_DATE_EPOCH: the file it reads
# first sets it from the commit where the environment leaves it unset.
set(CPACK_TORVANE_SOURCE_DATE_EPOCH "${TORVANE_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageTime.cmake)
include(CPack)

# `cmake --build BUILD --target deb` and `--target rpm`: the Debian and the
# RPM package, each bit for bit the same from any folder, at any time, under
# any umask and locale. cpack writes the package's own members with the
# modes the umask gives, so it runs under 022.
foreach(_generator DEB RPM)
  string(TOLOWER ${_generator} _target)
  add_custom_target(${_target}
    COMMAND sh -c "umask 022 && LC_ALL=C exec \"$0\" --config \"$1\" -G ${_generator} -B \"$2\""
            ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Packaging torvane ${TORVANE_PACKAGE_VERSION} (${_generator}) under umask 022"
    VERBATIM USES_TERMINAL)
  add_dependencies(${_target} torvane)
endforeach()

# The install rules, the manual page and the package, each checked from the
# built tree; a test that cannot run here (no lintian, not root) is skipped.
if(TORVANE_TESTS)
  set(_package_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/package)
  add_test(NAME package.install
           COMMAND bash ${_package_tests}/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.manual COMMAND bash ${_package_tests}/manual_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.version COMMAND bash ${_package_tests}/version_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.lines COMMAND bash ${_package_tests}/lines_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME package.deb
           COMMAND bash ${_package_tests}/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                   ${TORVANE_PACKAGE_VERSION} ${TORVANE_PACKAGE_MAINTAINER})
  add_test(NAME package.dpkg
           COMMAND bash ${_package_tests}/dpkg_test.sh ${CMAKE_BINARY_DIR} ${TORVANE_PACKAGE_VERSION})
  set(_package_test_names package.install package.manual package.version package.lines package.deb package.dpkg)
  # Only a hardened build makes a package fit to hand on: the Debug,
  # sanitizer and fuzz builds are rightly not hardened, and lintian says so.
  if(TORVANE_HARDENED)
    add_test(NAME package.hardening COMMAND bash ${_package_tests}/hardening_test.sh $<TARGET_FILE:torvane>)
    add_test(NAME package.lintian
             COMMAND bash ${_package_tests}/lintian_test.sh ${CMAKE_BINARY_DIR} ${TORVANE_PACKAGE_VERSION})
    # Two whole builds of the package from copies of the source.
    add_test(NAME package.reproducible
             COMMAND bash ${_package_tests}/reproducible_test.sh ${CMAKE_CURRENT_SOURCE_DIR})
    # The RPM package of the same build, and rpmlint on it.
    add_test(NAME package.rpm COMMAND bash ${_package_tests}/rpm_test.sh ${CMAKE_BINARY_DIR} ${TORVANE_PACKAGE_VERSION})
    add_test(NAME package.rpmlint
             COMMAND bash ${_package_tests}/rpmlint_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    # The Arch package that packaging/arch/PKGBUILD makes from a copy of the source.
    add_test(NAME package.arch
             COMMAND bash ${_package_tests}/arch_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}
                     ${TORVANE_PACKAGE_VERSION})
    list(APPEND _package_test_names package.hardening package.lintian package.reproducible package.rpm
         package.rpmlint package.arch)
  endif()
  set_tests_properties(${_package_test_names} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  if(TORVANE_HARDENED)
    set_tests_properties(package.reproducible PROPERTIES TIMEOUT 900)
  endif()
endif()
