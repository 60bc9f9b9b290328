# Makes a stylesheet of the site: the same rules without their comments,
# indentation or blank lines, as the browser fetches the page's stylesheet
# before it can draw the first question. No rule here holds "/*" in a
# string.
# Usage: cmake -DINPUT=stylesheet -DOUTPUT=file -P css.cmake

file(READ ${INPUT} text)
set(rules "")
string(FIND "${text}" "/*" start)
while(NOT start EQUAL -1)
  string(SUBSTRING "${text}" 0 ${start} before)
  string(APPEND rules "${before}")
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "*/" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a comment is not closed")
  endif()
  math(EXPR end "${end} + 2")
  string(SUBSTRING "${text}" ${end} -1 text)
  string(FIND "${text}" "/*" start)
endwhile()
string(APPEND rules "${text}")
string(REGEX REPLACE "\n[ ]+" "\n" rules "${rules}")
string(REGEX REPLACE "\n\n+" "\n" rules "${rules}")
string(REGEX REPLACE "^\n" "" rules "${rules}")
file(WRITE ${OUTPUT} "${rules}")
