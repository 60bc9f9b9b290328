# Makes the Windows README.txt: the template, with the manual page's rules
# in it as mandoc writes them for a plain-text reader, so that the rules have
# one source. Only what a player at Windows needs is taken: the sections from
# DESCRIPTION up to EXIT STATUS (the sections after it are for a Unix shell).
# Every line ends in CR LF, as Notepad has always read text.
# Usage: cmake -DMANDOC=... -DMANUAL=... -DTEMPLATE=... -DOUTPUT=...
#              -DPROJECT_VERSION=... -P readme.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/manual.cmake)
manual_as(${MANDOC} ${MANUAL} ascii "-O;width=78" manual)
# mandoc's bold and underline strike a character over itself or over "_"
# with a backspace; a text file keeps the character alone.
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" manual "${manual}")
string(FIND "${manual}" "\nDESCRIPTION\n" first)
string(FIND "${manual}" "\nEXIT STATUS\n" last)
if(first EQUAL -1 OR last LESS first)
  message(FATAL_ERROR "${MANUAL} has no DESCRIPTION before its EXIT STATUS")
endif()
math(EXPR first "${first} + 1")
math(EXPR length "${last} + 1 - ${first}")
string(SUBSTRING "${manual}" ${first} ${length} TARNHOLD_RULES)
string(STRIP "${TARNHOLD_RULES}" TARNHOLD_RULES)
# configure_file ends the template's own lines in CR LF, not those of the
# text it puts in.
string(REPLACE "\n" "\r\n" TARNHOLD_RULES "${TARNHOLD_RULES}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY NEWLINE_STYLE WIN32)
