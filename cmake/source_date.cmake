# SOURCE_DATE_EPOCH, the time the source last changed in seconds since 1970,
# dates every file in the packages, so that a package built twice from the
# same source is the same. Taken from the environment when set there, else
# from the last commit, else from cmake/source_date_epoch, where git archive
# writes the last commit's time into a source tarball.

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
endif()
if(NOT TARNHOLD_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "No time for SOURCE_DATE_EPOCH: neither the environment, nor a git "
    "history, nor cmake/source_date_epoch gives one.")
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
