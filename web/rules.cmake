# Makes rules.html: the manual page in HTML, written by mandoc, in the
# frame of the page, so that the rules have one source. The manual page must
# pass mandoc's lint first: what mandoc warns about, a reader may miss.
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
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
