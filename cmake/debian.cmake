# The game laid out as Debian lays out its games: the program in /usr/games,
# the manual page compressed, the copyright and changelog with the docs.
# Included by CMakeLists.txt when TARNHOLD_DEBIAN_LAYOUT is on.

# Built as Debian builds its packages: position-independent, fortified,
# with a stack protector and read-only relocations.
include(CheckPIESupported)
check_pie_supported()
foreach(target IN ITEMS tarnhold tarnhold_core tarnhold_rules)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
endforeach()
target_link_options(tarnhold PRIVATE -Wl,-z,relro -Wl,-z,now)

find_program(GZIP gzip REQUIRED)
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
# gzip -n leaves out the name and time, so that a package builds the same
# twice.
foreach(file IN ITEMS man/tarnhold.6 packaging/debian/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${debian_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${debian_dir}/${name}
    COMMAND ${GZIP} -9nf ${debian_dir}/${name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    VERBATIM)
  list(APPEND debian_files ${debian_dir}/${name}.gz)
endforeach()
add_custom_target(debian_files ALL DEPENDS ${debian_files})

install(TARGETS tarnhold RUNTIME DESTINATION games)
install(FILES ${debian_dir}/tarnhold.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md packaging/debian/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A package cross-built for another machine (see aarch64-linux-gnu.cmake) is
# that machine's: cpack names its architecture, and dpkg-shlibdeps, which
# cpack runs, takes the dependencies from that architecture's libraries
# (installed beside this machine's with Debian's multiarch) and reads them
# with the cross binutils. cpack runs the script below before it packs.
if(CMAKE_CROSSCOMPILING)
  if(NOT TARNHOLD_DEBIAN_ARCH)
    message(FATAL_ERROR "The toolchain file names no Debian architecture (TARNHOLD_DEBIAN_ARCH) "
      "for the package.")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARNHOLD_DEBIAN_ARCH})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/CPackDebianHostArch.cmake
    CONTENT "set(ENV{DEB_HOST_ARCH} @TARNHOLD_DEBIAN_ARCH@)\n" @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/CPackDebianHostArch.cmake)
endif()
