# Makes rules.html: the manual page in HTML, written by mandoc, in the
# frame of the page, so that the rules have one source. The
# sections about the program at a shell (how to start it, its exit status,
# a game read from a file) mean nothing to a player in a browser and are
# left out of the page; the manual page keeps them.
# Usage: cmake -DMANDOC=... -DMANUAL=... -DTEMPLATE=... -DOUTPUT=... -P rules.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/manual.cmake)
manual_as(${MANDOC} ${MANUAL} html "-O;fragment" TARNHOLD_MANUAL)
foreach(section SYNOPSIS EXIT_STATUS EXAMPLE)
  set(start "<section class=\"Sh\">\n<h1 class=\"Sh\" id=\"${section}\">")
  string(FIND "${TARNHOLD_MANUAL}" "${start}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The manual page has no section ${section} to leave out of the page")
  endif()
  string(SUBSTRING "${TARNHOLD_MANUAL}" ${at} -1 rest)
  string(FIND "${rest}" "</section>\n" length)
  string(LENGTH "</section>\n" ending)
  math(EXPR length "${length} + ${ending}")
  string(SUBSTRING "${rest}" 0 ${length} dropped)
  string(REPLACE "${dropped}" "" TARNHOLD_MANUAL "${TARNHOLD_MANUAL}")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
