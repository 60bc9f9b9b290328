# The same source built twice gives the same bytes, wherever and whenever it
# is built: no source or build folder in the objects, no link time in the
# Windows executable, installed folders with the same permissions under any
# umask, and packages dated by SOURCE_DATE_EPOCH (see source_date.cmake).
# Included by CMakeLists.txt when TARNHOLD_REPRODUCIBLE is on.

# Paths the compiler would record (__FILE__, debug information) name the
# folders relative to the source: "./src/commands.cpp".
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)

if(MINGW)
  # A PE header holds the link time unless told not to.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Folders made by an install get their permissions from the umask unless
# given. (cpack makes some of its own: run it under umask 022.)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(${PROJECT_SOURCE_DIR}/cmake/source_date.cmake)
