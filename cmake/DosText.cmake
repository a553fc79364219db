# The texts of the DOS release, in DOS's line ends (CR LF):
#   cmake -DMODE=readme -DINPUT=README.md -DOUTPUT=README.TXT -P DosText.cmake
# takes the README's sections about MS-DOS (those whose heading names it);
#   cmake -DMODE=copy -DINPUT=LICENSE -DOUTPUT=LICENSE.TXT -P DosText.cmake
# takes the whole file.
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
if(MODE STREQUAL "readme")
  # Section by section, "## " at a line's start to the next one: the text
  # is taken as a string, not as a CMake list, which brackets would join.
  set(taken "TORVANE for MS-DOS\n==================\n")
  set(rest "\n${text}")
  set(found FALSE)
  string(FIND "${rest}" "\n## " at)
  while(at GREATER_EQUAL 0)
    math(EXPR from "${at} + 4")
    string(SUBSTRING "${rest}" ${from} -1 rest)
    string(FIND "${rest}" "\n## " at)
    string(SUBSTRING "${rest}" 0 ${at} section)
    string(FIND "${section}" "\n" heading_end)
    string(SUBSTRING "${section}" 0 ${heading_end} heading)
    if(heading MATCHES "MS-DOS")
      set(found TRUE)
      string(SUBSTRING "${section}" ${heading_end} -1 body)
      string(LENGTH "${heading}" length)
      string(REPEAT "-" ${length} rule)
      string(APPEND taken "\n${heading}\n${rule}${body}")
    endif()
  endwhile()
  if(NOT found)
    message(FATAL_ERROR "${INPUT} has no section about MS-DOS")
  endif()
  set(text "${taken}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
