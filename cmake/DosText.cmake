# The texts of the DOS releases, in DOS's line ends (CR LF):
#   cmake -DINPUT=packaging/dos/README.TXT -DOUTPUT=README.TXT
#         -DTORVANE_VERSION=V -DTORVANE_ENTERED_DATE=D -P DosText.cmake
# with its @TORVANE_VERSION@ and @TORVANE_ENTERED_DATE@ filled in; a file
# without them, such as LICENSE, comes as it is.
file(READ "${INPUT}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
