# SOURCE_DATE_EPOCH, the time the source last changed in seconds since 1970,
# dates every file in the packages, so that a package built twice from the
# same source is the same. Taken from the environment when set there, else
# from the last commit, else from cmake/source_date_epoch, where git archive
# writes the last commit's time into a source tarball, else, in a copy of the
# tree with neither, from the date of the newest entry of the Debian
# changelog, as Debian's own tools take it.

# Seconds since 1970 of a changelog trailer's date, "Tue, 15 Dec 2026
# 12:00:00 +0000": the days since 1970 of the civil date (counted in 400-year
# eras of 146097 days, with the year starting in March so that the leap day
# comes last), then the time of day, less the zone's offset.
function(tarnhold_changelog_epoch changelog result)
  file(STRINGS ${changelog} trailers REGEX "^ -- .*>  ")
  list(GET trailers 0 newest)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT newest MATCHES
      ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "No date in the newest entry of ${changelog}: ${newest}")
  endif()
  set(monthName ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(sign ${CMAKE_MATCH_7})
  set(fields ${CMAKE_MATCH_1} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5} ${CMAKE_MATCH_6} ${CMAKE_MATCH_8}
    ${CMAKE_MATCH_9})
  list(FIND months ${monthName} month)
  math(EXPR month "${month} + 1")
  # Two-digit fields without their leading zero, which would not read as
  # decimal.
  list(TRANSFORM fields REPLACE "^0([0-9])$" "\\1")
  list(GET fields 0 day)
  list(GET fields 1 hour)
  list(GET fields 2 minute)
  list(GET fields 3 second)
  list(GET fields 4 zoneHours)
  list(GET fields 5 zoneMinutes)
  math(EXPR offset "${zoneHours} * 3600 + ${zoneMinutes} * 60")
  if(sign STREQUAL "-")
    math(EXPR offset "-${offset}")
  endif()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - (${offset})")
  set(${result} ${epoch} PARENT_SCOPE)
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TARNHOLD_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  find_package(Git REQUIRED)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE TARNHOLD_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
  file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch TARNHOLD_SOURCE_DATE_EPOCH
    REGEX "^[0-9]+$" LIMIT_COUNT 1)
  if(NOT TARNHOLD_SOURCE_DATE_EPOCH)
    tarnhold_changelog_epoch(${PROJECT_SOURCE_DIR}/packaging/debian/changelog
      TARNHOLD_SOURCE_DATE_EPOCH)
  endif()
endif()
if(NOT TARNHOLD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No time for SOURCE_DATE_EPOCH: neither the environment, nor a git "
    "history, nor cmake/source_date_epoch, nor packaging/debian/changelog gives one.")
endif()

# cpack reads this when it starts. Zip entries hold a local time, so the zone
# is fixed too.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackSourceDate.cmake CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @TARNHOLD_SOURCE_DATE_EPOCH@)
endif()
set(ENV{TZ} UTC)
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceDate.cmake)
