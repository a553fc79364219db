# The game's icon, drawn once by packaging/icon/icon.py and written at build
# time in the form each platform shows: the web page's PNG, the Windows
# program's ICO.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TORVANE_ICON_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/icon/icon.py)

# torvane_icon(OUTPUT png SIZE | OUTPUT ico): OUTPUT made from the picture,
# again whenever icon.py changes.
function(torvane_icon output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${TORVANE_ICON_SCRIPT} ${ARGN} ${output}
    DEPENDS ${TORVANE_ICON_SCRIPT}
    VERBATIM)
endfunction()
