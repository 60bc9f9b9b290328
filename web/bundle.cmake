# Makes the page's script one file: page.js and the modules it imports,
# each after the modules it imports itself, with the imports and exports
# taken out, the lines that are only comments or blank left out, and no
# line indented. The
# page then fetches and evaluates one module instead of six, and the
# browser has it before it knows any other is needed. The modules share
# one scope here, so a name declared at the top of two of them stops the
# build. A line that starts with // is a comment, and the blanks that start
# a line are only indentation: the page's scripts have no string of several
# lines.
# Usage: cmake -DSOURCE=web-folder -DENTRY=page.js -DOUTPUT=file -P bundle.cmake

set(bundled "")
set(declared "")
set(body "")

# Appends the module named, after the modules it imports.
function(add_module name)
  list(FIND bundled ${name} seen)
  if(NOT seen EQUAL -1)
    return()
  endif()
  list(APPEND bundled ${name})
  set(bundled "${bundled}" PARENT_SCOPE)
  file(READ ${SOURCE}/${name} text)
  string(REGEX MATCHALL "import[^;']*from '\\./[^']+'" imports "${text}")
  foreach(import IN LISTS imports)
    string(REGEX REPLACE ".*from '\\./([^']+)'" "\\1" imported "${import}")
    add_module(${imported})
  endforeach()
  set(bundled "${bundled}" PARENT_SCOPE)
  string(REGEX REPLACE "import[^;']*from '\\./[^']+';\n?" "" text "${text}")
  string(REGEX REPLACE "^export " "" text "${text}")
  string(REPLACE "\nexport " "\n" text "${text}")
  string(REGEX REPLACE "\n[ ]*//[^\n]*" "" text "\n${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REGEX MATCHALL "\n(async )?(function\\*?|const|let|var|class) [A-Za-z0-9_$]+" names "${text}")
  foreach(found IN LISTS names)
    string(REGEX REPLACE ".* " "" found "${found}")
    list(FIND declared ${found} twice)
    if(NOT twice EQUAL -1)
      message(FATAL_ERROR "${found} is declared at the top of ${name} and of another of the page's modules")
    endif()
    list(APPEND declared ${found})
  endforeach()
  set(declared "${declared}" PARENT_SCOPE)
  string(REGEX REPLACE "\n[ ]+" "\n" text "${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  set(body "${body}${text}" PARENT_SCOPE)
endfunction()

add_module(${ENTRY})
file(WRITE ${OUTPUT} "${body}")
