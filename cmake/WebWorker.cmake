# Writes the page's worker, sw.js, from its template: its cache is named
# after the build's version and a digest of the files it keeps, so that a
# build whose files differ (a snapshot's version may stay the same) is a new
# version for the browser too. Run as a script:
#   cmake -DVERSION=V -DFOLDER=WEB_DIR -DFILES=a;b;c -DTEMPLATE=sw.js.in -P WebWorker.cmake
cmake_minimum_required(VERSION 3.25)
set(_digests "")
set(_names "")
foreach(_file IN LISTS FILES)
  file(SHA256 "${FOLDER}/${_file}" _digest)
  string(APPEND _digests "${_file} ${_digest}\n")
  list(APPEND _names "'${_file}'")
endforeach()
string(SHA256 _digest "${_digests}")
string(SUBSTRING "${_digest}" 0 16 _digest)
set(TORVANE_WEB_CACHE_VERSION "${VERSION} ${_digest}")
list(JOIN _names ", " TORVANE_WEB_CACHED_FILES)
configure_file("${TEMPLATE}" "${FOLDER}/sw.js" @ONLY)
