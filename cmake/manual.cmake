# The manual page is the one source of the rules that the web page and the
# Windows README.txt show. It must pass mandoc's lint first: what mandoc
# warns about, a reader may miss.
# manual_as(MANDOC MANUAL FORMAT OPTIONS OUT): sets OUT to the manual page
# as mandoc writes it in FORMAT, with OPTIONS (a list, may be empty).
function(manual_as mandoc manual format options out)
  execute_process(
    COMMAND ${mandoc} -T lint ${manual}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc -T lint finds faults in ${manual}")
  endif()
  execute_process(
    COMMAND ${mandoc} -T ${format} ${options} ${manual}
    OUTPUT_VARIABLE text
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc could not convert ${manual}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
