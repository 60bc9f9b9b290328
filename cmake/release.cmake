# The release, made by `cmake --workflow --preset release`: the source
# tarball of the last commit, and from that tarball, unpacked, the Debian
# package, the Windows zip and the web site's zip, each by a build of its own
# with its own toolchain, then their SHA256SUMS, all in build/dist.
# Included by CMakeLists.txt when TARNHOLD_RELEASE is on; the work is done by
# release_files.cmake at build time, so that every build of the release
# takes the commit checked out at that moment.

set(TARNHOLD_DIST_DIR ${PROJECT_SOURCE_DIR}/build/dist CACHE PATH
  "Where the release files go")
find_package(Git REQUIRED)
foreach(tool IN ITEMS gzip zip touch)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message(FATAL_ERROR "The release needs ${tool}, which is not installed.")
  endif()
endforeach()

# Under umask 022 whatever the builder's: cpack gives the umask's permissions
# to the folders and members of the Debian package.
add_custom_target(release ALL
  COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" ${CMAKE_COMMAND}
    -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -D WORK_DIR=${PROJECT_BINARY_DIR}
    -D DIST_DIR=${TARNHOLD_DIST_DIR}
    -D VERSION=${PROJECT_VERSION}
    -D GIT=${GIT_EXECUTABLE}
    -D GZIP=${gzip_program}
    -D ZIP=${zip_program}
    -D TOUCH=${touch_program}
    -P ${PROJECT_SOURCE_DIR}/cmake/release_files.cmake
  USES_TERMINAL
  VERBATIM)
