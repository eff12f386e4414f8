cmake_minimum_required(VERSION 3.25)
# Builds a release zip and its .sha256 (see Package.cmake). With DLL set: the plug-in's zip
# and its Plugin Admin entry; with STRIP set, the zipped DLL is a copy without symbols or
# debug information. With ASSET_DIR set: the zip of the Discord picture pack. Both hold
# NOTICES, the third-party notices.

# Zips the entries of a directory. A fixed time stamp makes the zip, and so its hash, the
# same for the same files.
function(write_zip zip directory)
  get_filename_component(zip_name "${zip}" NAME)
  file(REMOVE "${zip}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip "--mtime=2020-01-01 00:00:00 UTC" ${ARGN}
    WORKING_DIRECTORY "${directory}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not write ${zip}")
  endif()
  file(SHA256 "${zip}" hash)
  file(WRITE "${zip}.sha256" "${hash}  ${zip_name}\n")
  set(zip_hash "${hash}" PARENT_SCOPE)
endfunction()

if(ASSET_DIR)
  set(stage "${OUT_DIR}/asset-stage")
  file(REMOVE_RECURSE "${stage}")
  file(COPY "${ASSET_DIR}/" "${NOTICES}" DESTINATION "${stage}")
  file(GLOB entries RELATIVE "${stage}" "${stage}/*")
  list(SORT entries)
  write_zip("${ZIP}" "${stage}" ${entries})
  return()
endif()

set(stage "${OUT_DIR}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/Quillcast")
file(COPY "${DLL}" "${NOTICES}" DESTINATION "${stage}/Quillcast")
if(STRIP)
  execute_process(COMMAND "${STRIP}" --strip-all "${stage}/Quillcast/Quillcast.dll" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip the packaged Quillcast.dll")
  endif()
endif()

write_zip("${ZIP}" "${stage}" Quillcast)

string(JSON entry SET "{}" "folder-name" "\"Quillcast\"")
string(JSON entry SET "${entry}" "display-name" "\"Quillcast\"")
string(JSON entry SET "${entry}" "version" "\"${VERSION}\"")
string(JSON entry SET "${entry}" "id" "\"${zip_hash}\"")
string(JSON entry SET "${entry}" "repository" "\"${DOWNLOAD_URL}\"")
string(JSON entry SET "${entry}" "description" "\"${DESCRIPTION}\"")
string(JSON entry SET "${entry}" "author" "\"${AUTHOR}\"")
string(JSON entry SET "${entry}" "homepage" "\"${HOMEPAGE}\"")
file(WRITE "${OUT_DIR}/pluginadmin-entry.json" "${entry}\n")
