# The packages built from a copy of the source, as a distribution builds
# them: the source tarball, the Debian package and the RPM package.
#   cmake -DSETTINGS=BUILD/package/settings.cmake -DACTION=ACTION -DOUTPUT=FOLDER
#         [-DJOBS=N] [-DNOCHECK=ON] [-DRPMBUILD_ARGS=...] -P cmake/SourcePackage.cmake
# SETTINGS is written by the configure (cmake/Packaging.cmake): the source,
# its version and time, the maintainer, whether the build has its tests.
# ACTION is
#   dist  FOLDER/torvane-VERSION.tar.gz: the commit's files as git archive
#         gives them, with the version written in (VERSION, and the top entry
#         of debian/changelog), as the build's commit is;
#   deb   FOLDER/torvane_VERSION_ARCH.deb: dpkg-buildpackage -us -uc -b on a
#         copy of the source as it stands (its tracked files), in a folder of
#         its own under FOLDER, which takes the packages, .buildinfo, .changes
#         and obj-*/; the tests run in it when the build has them;
#   rpm   FOLDER/torvane-VERSION-1.ARCH.rpm, and its source package in
#         FOLDER/rpmbuild/SRPMS: rpmbuild on the tarball and the recipe that
#         dist wrote into FOLDER, with its folders under FOLDER/rpmbuild.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})
# NOCHECK=ON leaves the tests out whatever the build has.
if(NOCHECK)
  set(TESTS OFF)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)
if(NOT DEFINED JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
if(EPOCH STREQUAL "")
  string(TIMESTAMP EPOCH "%s" UTC)
endif()
# Every tool that stamps a time takes this one.
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")

# run(WHAT COMMAND...): COMMAND, its output kept in FOLDER/WHAT.log and shown
# when it fails.
function(run what)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${OUTPUT}/${what}.log ERROR_FILE ${OUTPUT}/${what}.log
                  RESULT_VARIABLE failed)
  if(failed)
    file(READ ${OUTPUT}/${what}.log log)
    message(FATAL_ERROR "${what} failed (${failed}):\n${log}")
  endif()
endfunction()

# export_tree(FILES VERSION OUT): OUT/torvane-VERSION, the source's files
# (FILES: commit, the commit's as git archive gives them; tracked, the
# tracked files as they stand), with VERSION and debian/changelog written for
# VERSION and the maintainer named in debian/control.
function(export_tree files version out)
  set(tree ${out}/torvane-${version})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  if(GIT STREQUAL "")
    # No git checkout (an unpacked tarball): its files, but for the build.
    execute_process(COMMAND tar --exclude=./${EXCLUDE} --exclude-vcs -cf - .
                    COMMAND tar -xf - -C ${tree}
                    WORKING_DIRECTORY ${SOURCE} RESULTS_VARIABLE results)
  elseif(files STREQUAL "commit")
    execute_process(COMMAND ${GIT} archive --format=tar HEAD COMMAND tar -xf - -C ${tree}
                    WORKING_DIRECTORY ${SOURCE} RESULTS_VARIABLE results)
  else()
    execute_process(COMMAND ${GIT} ls-files -z
                    COMMAND tar --null --ignore-failed-read -T - -cf -
                    COMMAND tar -xf - -C ${tree}
                    WORKING_DIRECTORY ${SOURCE} RESULTS_VARIABLE results)
  endif()
  if(NOT results MATCHES "^0(;0)*$")
    message(FATAL_ERROR "copying the source to ${tree} failed: ${results}")
  endif()
  file(WRITE ${tree}/VERSION "${version}\n${EPOCH}\n")
  # The change log's releases, and past the last release an UNRELEASED entry
  # of this version, signed at the source's time.
  set(snapshot "")
  if(NOT version STREQUAL NUMBER)
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(snapshot SNAPSHOT "${version}" "${date}")
  endif()
  torvane_debian_changelog(${tree}/CHANGELOG.md ${tree}/debian/changelog "${MAINTAINER}" ${snapshot})
  file(READ ${tree}/debian/control control)
  string(REGEX MATCH "\nMaintainer: [^\n]*\n" field "${control}")
  string(REPLACE "${field}" "\nMaintainer: ${MAINTAINER}\n" control "${control}")
  file(WRITE ${tree}/debian/control "${control}")
  # What the packages' tools do not stamp keeps the time it has: every file
  # gets the source's, whatever the checkout gave it.
  execute_process(COMMAND find ${tree} -exec touch -h -d @${EPOCH} {} + COMMAND_ERROR_IS_FATAL ANY)
  set(TREE ${tree} PARENT_SCOPE)
endfunction()

# The maintainer goes into two control files as one line of each.
if(NOT MAINTAINER MATCHES "^[^\n\r<>]+ <[^\n\r<> ]+>$")
  message(FATAL_ERROR "the maintainer must be \"Name <address>\" on one line, not '${MAINTAINER}'")
endif()
file(MAKE_DIRECTORY ${OUTPUT})

# The RPM recipe the dist target writes: rpmbuild and rpmlint know it by the
# ending of its file name.
set(recipe ${OUTPUT}/torvane.spec)
if(ACTION STREQUAL "dist")
  set(work ${OUTPUT}/dist)
  file(REMOVE_RECURSE ${work})
  export_tree(commit "${COMMIT_VERSION}" ${work})
  # The same files give the same bytes: names sorted, one owner, the
  # source's time, modes as git gives them whatever the umask.
  set(tarball ${OUTPUT}/torvane-${COMMIT_VERSION}.tar.gz)
  execute_process(COMMAND tar --sort=name --format=gnu --mtime=@${EPOCH} --owner=0 --group=0 --numeric-owner
                              --mode=u+w,go-w,a+rX -cf - torvane-${COMMIT_VERSION}
                  COMMAND gzip -9n
                  WORKING_DIRECTORY ${work} OUTPUT_FILE ${tarball} RESULTS_VARIABLE results)
  if(NOT results MATCHES "^0;0$")
    message(FATAL_ERROR "packing ${tarball} failed: ${results}")
  endif()
  file(REMOVE_RECURSE ${work})
  # The recipe that rpmbuild builds from the tarball: the description of
  # debian/control, and a change log entry for each release of CHANGELOG.md
  # (and first for this version, past the last release), naming it.
  set(TORVANE_RPM_VERSION "${COMMIT_VERSION}")
  file(READ ${SOURCE}/debian/control control)
  string(REGEX MATCH "\nDescription: [^\n]*\n(( [^\n]*\n)+)" _ "${control}")
  string(REGEX REPLACE "(^|\n) " "\\1" TORVANE_RPM_DESCRIPTION "${CMAKE_MATCH_1}")
  string(STRIP "${TORVANE_RPM_DESCRIPTION}" TORVANE_RPM_DESCRIPTION)
  set(TORVANE_RPM_CHANGELOG "")
  if(NOT COMMIT_VERSION STREQUAL NUMBER)
    string(TIMESTAMP date "%a %b %d %Y" UTC)
    string(APPEND TORVANE_RPM_CHANGELOG
           "* ${date} ${MAINTAINER} - ${COMMIT_VERSION}-1\n- A state past release ${NUMBER}: see CHANGELOG.md.\n\n")
  endif()
  file(STRINGS ${SOURCE}/CHANGELOG.md releases REGEX "^## \\[[0-9][^]]*\\] - [0-9-]+$")
  foreach(release IN LISTS releases)
    string(REGEX MATCH "^## \\[([^]]+)\\] - ([0-9-]+)$" _ "${release}")
    set(number "${CMAKE_MATCH_1}")
    string(REPLACE "-" ";" day "${CMAKE_MATCH_2}")
    # string(TIMESTAMP) writes any day, read as seconds since 1970 at noon.
    execute_process(COMMAND date -u -d "${CMAKE_MATCH_2} 12:00" "+%a %b %d %Y" OUTPUT_VARIABLE date
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND TORVANE_RPM_CHANGELOG "* ${date} ${MAINTAINER} - ${number}-1\n- Release ${number}: see CHANGELOG.md.\n\n")
  endforeach()
  string(STRIP "${TORVANE_RPM_CHANGELOG}" TORVANE_RPM_CHANGELOG)
  configure_file(${SOURCE}/packaging/rpm/torvane.rpm.in ${recipe} @ONLY)
  # The source package keeps the two files' modes: the same whatever the umask.
  file(CHMOD ${tarball} ${recipe} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
elseif(ACTION STREQUAL "deb")
  set(work ${OUTPUT}/debian-build)
  file(REMOVE_RECURSE ${work})
  export_tree(tracked "${VERSION}" ${work})
  set(options "parallel=${JOBS}")
  set(profiles "")
  if(NOT TESTS)
    string(APPEND options " nocheck")
    set(profiles nocheck)
  endif()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  run(dpkg-buildpackage ${CMAKE_COMMAND} -E chdir ${TREE}
      ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 "DEB_BUILD_OPTIONS=${options}" "DEB_BUILD_PROFILES=${profiles}"
      dpkg-buildpackage -us -uc -b)
  file(COPY_FILE ${work}/torvane_${VERSION}_${arch}.deb ${OUTPUT}/torvane_${VERSION}_${arch}.deb)
  message(STATUS "Built ${OUTPUT}/torvane_${VERSION}_${arch}.deb (dpkg-buildpackage in ${work})")
elseif(ACTION STREQUAL "rpm")
  # rpm's folders of the build under FOLDER/rpmbuild, the package beside
  # the tarball. The binary package is built on its own (-bb), then the
  # source package (-bs): built together, the binary package would carry
  # the source package's digest, and the source package keeps the recipe's
  # steps with the build's folders written in, so neither would be the same
  # from another folder. Where rpm is not the system's package manager (as
  # on Debian), its database knows none of the packages the recipe builds
  # with, and they are not asked for.
  set(work ${OUTPUT}/rpmbuild)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work}/tmp)
  set(args --define "_topdir ${work}" --define "_sourcedir ${OUTPUT}" --define "_smp_build_ncpus ${JOBS}"
      --define "_tmppath ${work}/tmp"
      --define "_buildhost reproducible" --define "use_source_date_epoch_as_buildtime 1"
      --define "clamp_mtime_to_source_date_epoch 1" --define "__brp_compress bash %{_rpmconfigdir}/brp-compress %{?_prefix}"
      ${RPMBUILD_ARGS})
  # Debian's rpm keeps its database in the home folder (~/.rpmdb): there it
  # goes into the build's own folder, so that the target leaves the home
  # folder as it was. Only where rpm's database is the system's is it asked
  # whether it knows rpm itself.
  execute_process(COMMAND rpm --eval "%{_dbpath}" ${RPMBUILD_ARGS} OUTPUT_VARIABLE dbpath
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(FIND "${dbpath}" "$ENV{HOME}/" in_home)
  if(NOT "$ENV{HOME}" STREQUAL "" AND in_home EQUAL 0)
    file(MAKE_DIRECTORY ${work}/db)
    list(APPEND args --define "_dbpath ${work}/db" --nodeps)
  else()
    execute_process(COMMAND rpm -q --quiet rpm ${RPMBUILD_ARGS} RESULT_VARIABLE foreign)
    if(foreign)
      list(APPEND args --nodeps)
    endif()
  endif()
  if(NOT TESTS)
    list(APPEND args --without check)
  endif()
  run(rpmbuild ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 rpmbuild -bb ${args} ${recipe})
  run(rpmbuild-source ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 rpmbuild -bs ${args} ${recipe})
  file(GLOB packages ${work}/RPMS/*/torvane-*.rpm)
  foreach(package IN LISTS packages)
    get_filename_component(name ${package} NAME)
    file(COPY_FILE ${package} ${OUTPUT}/${name})
    message(STATUS "Built ${OUTPUT}/${name} (rpmbuild in ${work}, the source package in ${work}/SRPMS)")
  endforeach()
else()
  message(FATAL_ERROR "ACTION must be dist, deb or rpm, not '${ACTION}'")
endif()
