cmake_minimum_required(VERSION 3.25)
# Builds the release zip, its .sha256 and the Plugin Admin entry (see Package.cmake); with
# STRIP set, the zipped DLL is a copy without symbols or debug information.

set(stage "${OUT_DIR}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/Quillcast")
file(COPY "${DLL}" DESTINATION "${stage}/Quillcast")
if(STRIP)
  execute_process(COMMAND "${STRIP}" --strip-all "${stage}/Quillcast/Quillcast.dll" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip the packaged Quillcast.dll")
  endif()
endif()

get_filename_component(zip_name "${ZIP}" NAME)
file(REMOVE "${ZIP}")
# A fixed time stamp makes the zip, and so its hash, the same for the same DLL.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "--mtime=2020-01-01 00:00:00 UTC" Quillcast
  WORKING_DIRECTORY "${stage}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP}")
endif()

file(SHA256 "${ZIP}" hash)
file(WRITE "${ZIP}.sha256" "${hash}  ${zip_name}\n")

string(JSON entry SET "{}" "folder-name" "\"Quillcast\"")
string(JSON entry SET "${entry}" "display-name" "\"Quillcast\"")
string(JSON entry SET "${entry}" "version" "\"${VERSION}\"")
string(JSON entry SET "${entry}" "id" "\"${hash}\"")
string(JSON entry SET "${entry}" "repository" "\"${DOWNLOAD_URL}\"")
string(JSON entry SET "${entry}" "description" "\"${DESCRIPTION}\"")
string(JSON entry SET "${entry}" "author" "\"${AUTHOR}\"")
string(JSON entry SET "${entry}" "homepage" "\"${HOMEPAGE}\"")
file(WRITE "${OUT_DIR}/pluginadmin-entry.json" "${entry}\n")
