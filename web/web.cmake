# TARNHOLD in the web browser: the same game compiled to WebAssembly. The
# whole site goes to site/ in the build folder: index.html, its stylesheet
# and script, tarnhold.js and tarnhold.wasm, all with relative paths, so it
# can be served from any folder of any static host. tarnhold_node.js is the
# same game for node, reading standard input, which the tests play beside the
# page. Included by CMakeLists.txt when building with emscripten.

set(site_dir ${PROJECT_BINARY_DIR}/site)

# Every read that would wait for the player awaits the page instead. The
# console tells the page when the game is over, so the runtime need not exit.
set(game_link_options
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1)

target_link_options(tarnhold PRIVATE ${game_link_options}
  -sENVIRONMENT=web
  -sMODULARIZE=1
  -sEXPORT_NAME=createTarnhold)
set_target_properties(tarnhold PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site_dir})

add_executable(tarnhold_node src/newStrat.cpp)
target_link_libraries(tarnhold_node PRIVATE tarnhold_core tarnhold_warnings)
target_link_options(tarnhold_node PRIVATE ${game_link_options}
  -sENVIRONMENT=node
  -sSINGLE_FILE=1
  --pre-js ${PROJECT_SOURCE_DIR}/web/node_host.js)
set_target_properties(tarnhold_node PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node_host.js)

foreach(file IN ITEMS index.html style.css page.js)
  configure_file(web/${file} ${site_dir}/${file} COPYONLY)
endforeach()

include(CTest)
if(BUILD_TESTING)
  add_test(NAME web.browser
    COMMAND bash ${PROJECT_SOURCE_DIR}/web/test/run.sh
      ${site_dir} $<TARGET_FILE:tarnhold_node>)
  set_tests_properties(web.browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()
