# The version is the project's, set once in CMakeLists.txt. The Debian
# changelog's newest entry and the manual page repeat it; a release whose
# files disagree about their version must not be built.
# Included by CMakeLists.txt after project().

function(tarnhold_check_version file regex what)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX "${regex}" LIMIT_COUNT 1)
  if(NOT lines MATCHES "${regex}")
    message(FATAL_ERROR "${file} names no version in ${what}.")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR
      "${file}: ${what} names version ${CMAKE_MATCH_1}, but the project's version "
      "(project() in CMakeLists.txt) is ${PROJECT_VERSION}: the two must agree.")
  endif()
  # An edit of the file checks again at the next build.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${file})
endfunction()

# The newest entry is the first line that starts with the package's name.
tarnhold_check_version(packaging/debian/changelog "^tarnhold \\(([^)]*)\\)"
  "its newest entry")
tarnhold_check_version(man/tarnhold.6 "^\\.TH .*\"tarnhold ([^\"]*)\""
  "its title line (.TH)")
