# Read by cpack for each generator of the Windows release: the ZIP holds one
# folder, torvane-VERSION-win64, so that it unpacks into a folder of its own;
# the installer puts the same files straight into the folder it installs to.
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
