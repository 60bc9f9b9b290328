# TARNHOLD in the web browser: the same game compiled to WebAssembly. The
# whole site goes to site/ in the build folder: the page and its styles and
# scripts, tarnhold.js and tarnhold.wasm, the rules made from the manual
# page, the app's manifest and icons and the service worker that keeps it
# all offline, with relative paths only, so that it can be served from any
# folder of any static host. Every file depends on the sources alone: two
# builds of the same source give the same bytes. tarnhold_node.js is the
# same game for node, reading standard input, which the tests play beside the
# page. Included by CMakeLists.txt when building with emscripten.

set(site_dir ${PROJECT_BINARY_DIR}/site)

find_program(TARNHOLD_MANDOC mandoc)
if(NOT TARNHOLD_MANDOC)
  message(FATAL_ERROR "The page's rules are made from the manual page by mandoc, "
    "which is missing: apt-get install mandoc")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The page's script and the game's glue are fetched before the first
# question, so they are minified, by esbuild.
find_program(TARNHOLD_ESBUILD esbuild)
if(NOT TARNHOLD_ESBUILD)
  message(FATAL_ERROR "The page's scripts are minified by esbuild, which is missing: "
    "apt-get install esbuild")
endif()

# Every read that would wait for the player awaits the page instead. The
# console tells the page when the game is over, so the runtime need not exit.
set(game_link_options
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1)

# The page's game has no files to read, and reads its clock from the page.
# It is linked for size, as it is loaded before the game can start: the
# smaller allocator, the runtime without what the page never hands it.
#
# Asyncify saves and restores the stack of every function that may be on it
# when a read waits for the player, and must assume that any call through a
# pointer may lead there. The game reads only through the console's own
# buffer, by the character buffer's calls of the C++ library
# (std::basic_streambuf<char>, which is not listed here); the rest of that
# library, and the C library's streams and formatting, only write, convert,
# format or allocate, and are never below a read: instrumented, they would
# make the wasm nearly twice as large. Names are matched from their start,
# a return type first where the name has one.
set(never_waiting *wchar_t* *printf* pop_arg __toread __uflow __fwritex fflush
  __cxxabiv1::* operator.new* bool.std::__2::* int.std::__2::* void.std::__2::*
  virtual.thunk.to.std::__2::*)
foreach(part IN ITEMS basic_ostream basic_istream basic_ios ios_base basic_string
    istreambuf_iterator ostreambuf_iterator unique_ptr ctype vector allocator __shared_count
    num_get __num_get num_put __num_put money __money_put time_ __time_get messages collate
    numpunct codecvt locale _MetaBase __stdoutbuf __stdinbuf)
  list(APPEND never_waiting std::__2::${part}*)
endforeach()
list(JOIN never_waiting "," never_waiting)

# What the page hands the game on its module: the bridge's calls, listed
# once, with their contracts, in web/session.js, then what emscripten's
# runtime reads (it reads no property of the module left out of this list).
file(READ ${PROJECT_SOURCE_DIR}/web/session.js session_js)
string(REGEX MATCH "export const bridgeCalls = \\[([^]]*)\\]" bridge_listing "${session_js}")
string(REGEX MATCHALL "tarnhold[A-Za-z]+" bridge "${CMAKE_MATCH_1}")
if(NOT bridge)
  message(FATAL_ERROR "web/session.js lists no bridgeCalls")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/session.js)
set(incoming ${bridge} instantiateWasm onAbort print printErr)
list(JOIN incoming "," incoming)
target_link_options(tarnhold PRIVATE ${game_link_options}
  "SHELL:-sASYNCIFY_REMOVE=[${never_waiting}]"
  -Oz
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sMALLOC=emmalloc
  -sTEXTDECODER=2
  -sINCOMING_MODULE_JS_API=[${incoming}]
  -sMODULARIZE=1
  -sEXPORT_NAME=createTarnhold
  --js-library ${PROJECT_SOURCE_DIR}/web/clock.js)
set_target_properties(tarnhold PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${site_dir}
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/clock.js)
# The glue emscripten writes, minified where it stands; its global
# createTarnhold keeps its name.
add_custom_command(TARGET tarnhold POST_BUILD
  COMMAND ${TARNHOLD_ESBUILD} --minify --target=es2022 --log-level=warning ${site_dir}/tarnhold.js
    --outfile=${PROJECT_BINARY_DIR}/tarnhold.min.js
  COMMAND ${CMAKE_COMMAND} -E rename ${PROJECT_BINARY_DIR}/tarnhold.min.js ${site_dir}/tarnhold.js
  VERBATIM)

add_executable(tarnhold_node src/newStrat.cpp)
target_link_libraries(tarnhold_node PRIVATE tarnhold_core tarnhold_warnings)
target_link_options(tarnhold_node PRIVATE ${game_link_options}
  -sENVIRONMENT=node
  -sSINGLE_FILE=1
  --pre-js ${PROJECT_SOURCE_DIR}/web/node_host.js)
set_target_properties(tarnhold_node PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node_host.js)

# The site holds only what the page loads: its modules are in page.js.
set(copied_files index.html manifest.webmanifest)
foreach(file IN LISTS copied_files)
  configure_file(web/${file} ${site_dir}/${file} COPYONLY)
endforeach()

# The stylesheets, without their comments.
set(styles style.css rules.css games.css)
foreach(file IN LISTS styles)
  add_custom_command(OUTPUT ${site_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/web/${file} -DOUTPUT=${site_dir}/${file}
      -P ${PROJECT_SOURCE_DIR}/web/css.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file} ${PROJECT_SOURCE_DIR}/web/css.cmake
    COMMENT "Making the site's ${file}"
    VERBATIM)
endforeach()

# The app's icons, drawn by a script of the project's own.
set(icons ${site_dir}/icon-192.png ${site_dir}/icon-512.png)
add_custom_command(OUTPUT ${icons}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/web/icons.py ${site_dir}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/icons.py
  COMMENT "Drawing the app's icons"
  VERBATIM)

# The rules, from the manual page.
add_custom_command(OUTPUT ${site_dir}/rules.html
  COMMAND ${CMAKE_COMMAND} -DMANDOC=${TARNHOLD_MANDOC}
    -DMANUAL=${PROJECT_SOURCE_DIR}/man/tarnhold.6
    -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/rules.html.in
    -DOUTPUT=${site_dir}/rules.html
    -P ${PROJECT_SOURCE_DIR}/web/rules.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/tarnhold.6 ${PROJECT_SOURCE_DIR}/web/rules.html.in
    ${PROJECT_SOURCE_DIR}/web/rules.cmake ${PROJECT_SOURCE_DIR}/cmake/manual.cmake
  COMMENT "Making the rules page from the manual page"
  VERBATIM)

# The page's script, page.js: main.js and the modules it imports, as one
# minified module: the page fetches and evaluates one file, and has it
# before it knows any other is needed.
file(GLOB page_modules CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*.js)
set(page_bundle ${PROJECT_BINARY_DIR}/page-bundle.js)
add_custom_command(OUTPUT ${page_bundle}
  COMMAND ${TARNHOLD_ESBUILD} ${PROJECT_SOURCE_DIR}/web/main.js --bundle --format=esm --minify
    --target=es2022 --log-level=warning --outfile=${page_bundle}
  DEPENDS ${page_modules}
  COMMENT "Making the page's script one file"
  VERBATIM)

# The page's first script, start.js, a file of its own so that it runs
# where page.js does not, and for browsers older than page.js asks for.
add_custom_command(OUTPUT ${site_dir}/start.js
  COMMAND ${TARNHOLD_ESBUILD} ${PROJECT_SOURCE_DIR}/web/start.js --bundle --format=iife --minify
    --target=es2017 --log-level=warning --outfile=${site_dir}/start.js
  DEPENDS ${page_modules}
  COMMENT "Making the page's first script"
  VERBATIM)

# page.js and sw.js, stamped with the versions of the game and of the site.
set(kept_files ${copied_files} ${styles} rules.html icon-192.png icon-512.png page.js start.js
  tarnhold.js tarnhold.wasm)
list(JOIN kept_files "," kept_list)
list(TRANSFORM copied_files PREPEND ${site_dir}/ OUTPUT_VARIABLE copied_paths)
list(TRANSFORM styles PREPEND ${site_dir}/ OUTPUT_VARIABLE style_paths)
add_custom_command(OUTPUT ${site_dir}/page.js ${site_dir}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${site_dir} -DSOURCE=${PROJECT_SOURCE_DIR}/web
    -DPAGE=${page_bundle} -DFILES=${kept_list} -P ${PROJECT_SOURCE_DIR}/web/stamp.cmake
  DEPENDS tarnhold ${page_bundle} ${site_dir}/start.js ${PROJECT_SOURCE_DIR}/web/sw.js
    ${PROJECT_SOURCE_DIR}/web/stamp.cmake ${copied_paths} ${style_paths} ${icons} ${site_dir}/rules.html
  COMMENT "Stamping the site with its version"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site_dir}/page.js ${site_dir}/sw.js)

include(CTest)
if(BUILD_TESTING)
  # The browser tests compare the page with the native game: the one named
  # here, or one built here for this machine with its own compiler.
  set(TARNHOLD_NATIVE_GAME "" CACHE FILEPATH
    "The native game the browser tests compare the page with (built here if empty)")
  if(TARNHOLD_NATIVE_GAME)
    set(native_game ${TARNHOLD_NATIVE_GAME})
  else()
    include(ExternalProject)
    set(native_game ${PROJECT_BINARY_DIR}/native/tarnhold)
    ExternalProject_Add(native_game
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${PROJECT_BINARY_DIR}/native
      CMAKE_GENERATOR ${CMAKE_GENERATOR}
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target tarnhold
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${native_game}
      INSTALL_COMMAND "")
  endif()
  # The page's game session under node, against the site's own game.
  find_program(TARNHOLD_NODE node REQUIRED)
  add_test(NAME web.session
    COMMAND ${TARNHOLD_NODE} --test ${PROJECT_SOURCE_DIR}/web/test/session/session.test.mjs
      ${PROJECT_SOURCE_DIR}/web/test/session/games.test.mjs)
  set_tests_properties(web.session PROPERTIES ENVIRONMENT SITE_DIR=${site_dir} TIMEOUT 600)
  add_test(NAME web.browser
    COMMAND bash ${PROJECT_SOURCE_DIR}/web/test/run.sh
      ${site_dir} $<TARGET_FILE:tarnhold_node> ${native_game})
  # Three engines, on a busy machine: only a hang takes this long.
  set_tests_properties(web.browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1800)
endif()
