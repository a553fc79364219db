# Read by cpack before it packages. The package's times come from
# SOURCE_DATE_EPOCH: the environment's, or where it is unset the last
# commit's, taken when the build was configured. cpack gives the package's
# own members the modes of its umask: under any but 022 it says so.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT CPACK_TORVANE_SOURCE_DATE_EPOCH STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TORVANE_SOURCE_DATE_EPOCH}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  message(STATUS "torvane: the package's times are SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH}")
else()
  message(STATUS "torvane: SOURCE_DATE_EPOCH is unset (no git checkout): the package's times are now")
endif()
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE _torvane_umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _torvane_umask STREQUAL "0022")
  message(WARNING "cpack runs under umask ${_torvane_umask}: the package's members get their modes from it, "
                  "so it differs from one made under umask 022 (cmake --build BUILD --target deb uses 022)")
endif()
# rpmbuild opens rpm's database, which Debian's rpm keeps in the home folder
# (~/.rpmdb), and writes its scripts into /var/tmp (left there when a step
# fails): both go into the folder the packages are made in, so that making
# a package leaves the home folder and /var/tmp as they were.
if(CPACK_GENERATOR STREQUAL "RPM")
  set(_torvane_rpm_work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/rpm")
  file(MAKE_DIRECTORY "${_torvane_rpm_work}/db" "${_torvane_rpm_work}/tmp")
  string(APPEND CPACK_RPM_SPEC_MORE_DEFINE
         "\n%define _dbpath ${_torvane_rpm_work}/db\n%define _tmppath ${_torvane_rpm_work}/tmp")
endif()
