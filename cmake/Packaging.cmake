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

# The Arch package's /usr/share/doc/torvane/changelog.gz: CHANGELOG.md as a
# Debian change log, as debian/changelog holds it. A state past the last
# release gets an entry of its own, UNRELEASED, from the change log's
# Unreleased section, dated to the package's time (without one, a source
# that is no git checkout, to the time of the configure).
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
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

# The Debian package (debian/), the source tarball and the RPM package
# (packaging/rpm/torvane.rpm.in) are each built from a copy of the source
# by cmake/SourcePackage.cmake, with what this configure found.
set(_git "")
if(NOT _git_top STREQUAL "")
  set(_git ${GIT_EXECUTABLE})
endif()
file(RELATIVE_PATH _build_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# Each value as a quoted argument of set(), whatever characters it holds.
set(_settings "")
foreach(_setting SOURCE=PROJECT_SOURCE_DIR EXCLUDE=_build_in_source GIT=_git NUMBER=PROJECT_VERSION
                 VERSION=TORVANE_PACKAGE_VERSION COMMIT_VERSION=TORVANE_COMMIT_VERSION
                 EPOCH=TORVANE_SOURCE_DATE_EPOCH MAINTAINER=TORVANE_PACKAGE_MAINTAINER TESTS=TORVANE_TESTS)
  string(REPLACE "=" ";" _setting "${_setting}")
  list(GET _setting 0 _name)
  list(GET _setting 1 _variable)
  string(REGEX REPLACE "([\\\"$])" "\\\\\\1" _value "${${_variable}}")
  string(APPEND _settings "set(${_name} \"${_value}\")\n")
endforeach()
set(TORVANE_PACKAGE_SETTINGS ${PROJECT_BINARY_DIR}/package/settings.cmake)
file(CONFIGURE OUTPUT ${TORVANE_PACKAGE_SETTINGS} CONTENT "${_settings}")
set(_source_package ${CMAKE_COMMAND} -DSETTINGS=${TORVANE_PACKAGE_SETTINGS} -DOUTPUT=${PROJECT_BINARY_DIR})
set(_source_package_script -P ${CMAKE_CURRENT_LIST_DIR}/SourcePackage.cmake)

# `cmake --build BUILD --target dist`: BUILD/torvane-VERSION.tar.gz and
# the RPM recipe beside it.
add_custom_target(dist COMMAND ${_source_package} -DACTION=dist ${_source_package_script}
  COMMENT "Packing torvane-${TORVANE_COMMIT_VERSION}.tar.gz and the RPM recipe"
  VERBATIM USES_TERMINAL)
# `--target deb`: BUILD/torvane_VERSION_ARCH.deb, by dpkg-buildpackage.
add_custom_target(deb COMMAND ${_source_package} -DACTION=deb ${_source_package_script}
  COMMENT "Packaging torvane ${TORVANE_PACKAGE_VERSION} with dpkg-buildpackage in ${PROJECT_BINARY_DIR}/debian-build"
  VERBATIM USES_TERMINAL)
# `--target rpm`: BUILD/torvane-VERSION-1.ARCH.rpm, by rpmbuild from the
# tarball and the recipe, in BUILD/rpmbuild, where the source package stays.
add_custom_target(rpm
  COMMAND ${_source_package} -DACTION=dist ${_source_package_script}
  COMMAND ${_source_package} -DACTION=rpm ${_source_package_script}
  COMMENT "Packaging torvane ${TORVANE_COMMIT_VERSION} with rpmbuild in ${PROJECT_BINARY_DIR}/rpmbuild"
  VERBATIM USES_TERMINAL)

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
