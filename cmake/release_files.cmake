# Makes the release files in DIST_DIR, run by the release build (see
# release.cmake) as cmake -P with SOURCE_DIR, WORK_DIR, DIST_DIR, VERSION and
# the paths of GIT, GZIP, ZIP and TOUCH:
#   tarnhold-<version>.tar.gz        the last commit's tracked files
#   tarnhold_<version>_amd64.deb     the Debian package
#   tarnhold_<version>_arm64.deb     the same, cross-built for arm64
#   tarnhold-<version>-win64.zip     the game for Windows
#   tarnhold-<version>-web.zip       the web site, index.html at the top
#   SHA256SUMS
#   SHA256SUMS.minisig               when TARNHOLD_SIGNING_KEY names a
#                                    minisign secret key
# The four builds are made from the tarball, unpacked, so every file is
# built from the source shipped beside it. All are dated by the last
# commit's time (SOURCE_DATE_EPOCH), so the same commit gives the same
# bytes whatever the folder, the time, the user or the umask.

cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ECHO NONE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "Failed (${result}): ${command}")
  endif()
endfunction()

# Zips the files under DIR, with names relative to it, as OUT. zip -X leaves
# out the owner and the extra times; every file is dated by
# SOURCE_DATE_EPOCH, in UTC, with fixed permissions, and goes in in sorted
# order.
function(zipFolder dir out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  foreach(path IN LISTS folders)
    if(IS_DIRECTORY ${dir}/${path})
      file(CHMOD ${dir}/${path} DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  foreach(path IN LISTS files)
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(path MATCHES "\\.exe$")
      # As cpack would give it: a program, to run where it was unpacked.
      list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    file(CHMOD ${dir}/${path} FILE_PERMISSIONS ${mode})
  endforeach()
  run(${TOUCH} -h -d @$ENV{SOURCE_DATE_EPOCH} ${files} WORKING_DIRECTORY ${dir})
  list(JOIN files "\n" names)
  file(WRITE ${out}.names "${names}\n")
  file(REMOVE ${out})
  run(${ZIP} -X -D -9 -q ${out} -@ INPUT_FILE ${out}.names WORKING_DIRECTORY ${dir})
  file(REMOVE ${out}.names)
endfunction()

# Configures and builds one platform's build in the unpacked source with its
# presets, as a user of the tarball would, with the given cache settings.
function(buildPlatform preset)
  message(STATUS "Release: ${preset}")
  run(${CMAKE_COMMAND} --preset ${preset} -D TARNHOLD_REPRODUCIBLE=ON -D BUILD_TESTING=OFF
    ${ARGN} WORKING_DIRECTORY ${source} OUTPUT_QUIET)
  run(${CMAKE_COMMAND} --build --preset ${preset} WORKING_DIRECTORY ${source})
endfunction()

# Everything below runs in the same time zone and language whoever runs it.
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)

# A source tarball unpacked inside some other checkout is no checkout.
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source_real)
if(top)
  file(REAL_PATH "${top}" top)
endif()
if(NOT top STREQUAL source_real)
  message(FATAL_ERROR "The release is made from a git checkout, and ${SOURCE_DIR} is "
    "none: the source tarball holds the last commit's files.")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changes)
if(changes)
  message(WARNING "The release is made from the last commit: the changes not yet "
    "committed are left out.")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

# The secret key stays where its owner keeps it: minisign reads it there, and
# no file here names it. Checked first, so that a wrong key stops the
# release before the builds rather than after them.
set(signing_key "$ENV{TARNHOLD_SIGNING_KEY}")
if(signing_key)
  if(NOT EXISTS "${signing_key}" OR IS_DIRECTORY "${signing_key}")
    message(FATAL_ERROR "TARNHOLD_SIGNING_KEY names no file: ${signing_key}")
  endif()
  file(REAL_PATH "${signing_key}" key_real)
  string(FIND "${key_real}/" "${source_real}/" key_in_checkout)
  if(key_in_checkout EQUAL 0)
    message(FATAL_ERROR "The secret key ${signing_key} is inside the checkout, where a "
      "commit or a build could take it: keep it outside.")
  endif()
  find_program(MINISIGN minisign)
  if(NOT MINISIGN)
    message(FATAL_ERROR "The release is signed with minisign, which is not installed.")
  endif()
endif()

set(name tarnhold-${VERSION})
file(REMOVE_RECURSE ${DIST_DIR})
file(MAKE_DIRECTORY ${DIST_DIR})

# The source: the tracked files as git stores them, with the commit's time,
# owned by root, in git's order, without the name and time gzip would add.
# git archive writes the commit's time into cmake/source_date_epoch.
message(STATUS "Release: source tarball")
set(tarball ${DIST_DIR}/${name}.tar.gz)
execute_process(
  COMMAND ${GIT} -C ${SOURCE_DIR} -c tar.umask=0022 -c core.autocrlf=false -c core.eol=lf
    archive --format=tar --prefix=${name}/ HEAD
  COMMAND ${GZIP} -9n
  OUTPUT_FILE ${tarball}
  RESULTS_VARIABLE results)
if(NOT results MATCHES "^0;0$")
  message(FATAL_ERROR "Could not make the source tarball: ${results}")
endif()

# Unpacked afresh when it changed, else the builds go on where they stopped.
file(SHA256 ${tarball} tarball_sum)
set(source ${WORK_DIR}/source/${name})
if(EXISTS ${WORK_DIR}/source.sha256)
  file(READ ${WORK_DIR}/source.sha256 unpacked_sum)
endif()
if(NOT unpacked_sum STREQUAL tarball_sum)
  file(REMOVE_RECURSE ${WORK_DIR}/source)
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${WORK_DIR}/source)
  file(WRITE ${WORK_DIR}/source.sha256 ${tarball_sum})
endif()

# A Debian package, as cpack makes it: cpack dates it by SOURCE_DATE_EPOCH
# and gives its files to root.
function(debianPackage preset architecture)
  buildPlatform(${preset})
  set(build ${source}/build/${preset})
  file(GLOB old_packages ${build}/*.deb)
  if(old_packages)
    file(REMOVE ${old_packages})
  endif()
  run(${CMAKE_CPACK_COMMAND} -G DEB WORKING_DIRECTORY ${build} OUTPUT_QUIET)
  set(package ${build}/tarnhold_${VERSION}_${architecture}.deb)
  if(NOT EXISTS ${package})
    message(FATAL_ERROR "cpack made no ${package}")
  endif()
  file(COPY ${package} DESTINATION ${DIST_DIR})
endfunction()
debianPackage(deb amd64)
# For a Raspberry Pi, cross-built.
debianPackage(deb-arm64 arm64)

# The Windows zip: one folder with the program, stripped, and its two text
# files, as cpack lays it out, zipped without the builder's user.
buildPlatform(windows)
set(stage ${WORK_DIR}/zip/windows)
file(REMOVE_RECURSE ${stage})
run(${CMAKE_COMMAND} --install ${source}/build/windows --prefix ${stage}/${name}-win64 --strip
  OUTPUT_QUIET)
zipFolder(${stage} ${DIST_DIR}/${name}-win64.zip)

# The web site as it is built, whatever its files, index.html at the top.
buildPlatform(web)
set(site ${source}/build/web/site)
if(NOT EXISTS ${site}/index.html)
  message(FATAL_ERROR "The web build has no site with an index.html in ${site}.")
endif()
set(stage ${WORK_DIR}/zip/web)
file(REMOVE_RECURSE ${stage})
file(COPY ${site}/ DESTINATION ${stage})
zipFolder(${stage} ${DIST_DIR}/${name}-web.zip)

# One line per file, as sha256sum writes them, for sha256sum -c.
file(GLOB dist_files RELATIVE ${DIST_DIR} ${DIST_DIR}/*)
list(SORT dist_files)
set(sums "")
foreach(file IN LISTS dist_files)
  file(SHA256 ${DIST_DIR}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${DIST_DIR}/SHA256SUMS "${sums}")

# The sums signed, which vouches for every file they list. Both comments are
# fixed, so that the same key signs the same sums to the same bytes.
if(signing_key)
  message(STATUS "Release: signing SHA256SUMS with minisign")
  run(${MINISIGN} -S -s ${signing_key} -m ${DIST_DIR}/SHA256SUMS
    -x ${DIST_DIR}/SHA256SUMS.minisig
    -c "signature of the SHA256SUMS of tarnhold ${VERSION}"
    -t "tarnhold ${VERSION} SHA256SUMS")
  # Once the maintainers publish their public key, a release signed with any
  # other key is refused here rather than by every player.
  set(public_key ${SOURCE_DIR}/packaging/tarnhold.pub)
  if(EXISTS ${public_key})
    execute_process(COMMAND ${MINISIGN} -V -q -p ${public_key} -m ${DIST_DIR}/SHA256SUMS
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      file(REMOVE ${DIST_DIR}/SHA256SUMS.minisig)
      message(FATAL_ERROR "The signature does not verify with packaging/tarnhold.pub: "
        "TARNHOLD_SIGNING_KEY names another key than the one published.")
    endif()
  endif()
else()
  message(STATUS "Release: unsigned: TARNHOLD_SIGNING_KEY names no minisign secret key, "
    "so there is no SHA256SUMS.minisig")
endif()
message(STATUS "Release: ${DIST_DIR}\n${sums}")
