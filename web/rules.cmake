# Makes rules.html: the manual page in HTML, written by mandoc, in the
# frame of the page, so that the rules have one source. The manual page must
# pass mandoc's lint first: what mandoc warns about, a reader may miss. The
# sections about the program at a shell (how to start it, its exit status,
# a game read from a file) mean nothing to a player in a browser and are
# left out of the page; the manual page keeps them.
# Usage: cmake -DMANDOC=... -DMANUAL=... -DTEMPLATE=... -DOUTPUT=... -P rules.cmake
execute_process(
  COMMAND ${MANDOC} -T lint ${MANUAL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc -T lint finds faults in ${MANUAL}")
endif()
execute_process(
  COMMAND ${MANDOC} -T html -O fragment ${MANUAL}
  OUTPUT_VARIABLE TARNHOLD_MANUAL
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc could not convert ${MANUAL}")
endif()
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
