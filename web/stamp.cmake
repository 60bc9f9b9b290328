# Stamps the built site with versions made from the files' contents and
# nothing else, so that two builds of the same source give the same bytes.
# page.js gets the build of the game (tarnhold.js and tarnhold.wasm), which
# a kept game must have been played with; sw.js gets the site's files to
# keep offline, each with its SHA-256, and a version made from all of them.
# Usage: cmake -DSITE=... -DSOURCE=... -DPAGE=page.js -DFILES=a,b,c -P stamp.cmake
file(SHA256 ${SITE}/tarnhold.wasm wasm_hash)
file(SHA256 ${SITE}/tarnhold.js js_hash)
string(SHA256 game_hash "${wasm_hash} ${js_hash}")
string(SUBSTRING ${game_hash} 0 16 TARNHOLD_BUILD)
configure_file(${PAGE} ${SITE}/page.js @ONLY)

string(REPLACE "," ";" files "${FILES}")
list(SORT files)
set(listing "")
file(SHA256 ${SITE}/index.html index_hash)
set(TARNHOLD_SITE_FILES "\n  './': '${index_hash}',")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND listing "${name} ${hash}\n")
  string(APPEND TARNHOLD_SITE_FILES "\n  '${name}': '${hash}',")
endforeach()
string(APPEND TARNHOLD_SITE_FILES "\n")
string(SHA256 site_hash "${listing}")
string(SUBSTRING ${site_hash} 0 16 TARNHOLD_SITE_VERSION)
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
