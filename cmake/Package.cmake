# The release package: Quillcast-<version>-x64.zip laid out as Plugin Admin installs it
# (a folder Quillcast holding Quillcast.dll and THIRD-PARTY-NOTICES.txt), its SHA-256, and
# a Plugin Admin list entry; beside it Quillcast-<version>-discord-assets.zip, the pictures
# for a user's own Discord application with devicon's licence notice and the same
# THIRD-PARTY-NOTICES.txt, and its SHA-256.

set(QUILLCAST_DOWNLOAD_URL
    "${QUILLCAST_HOMEPAGE_URL}/releases/download/v${PROJECT_VERSION}/Quillcast-${PROJECT_VERSION}-x64.zip"
    CACHE STRING "Address the Plugin Admin entry downloads the zip from")
set(QUILLCAST_AUTHOR "The Quillcast developers" CACHE STRING "Author named in the Plugin Admin entry")
set(QUILLCAST_DESCRIPTION "Shows the file you are editing in your Discord profile (Discord Rich Presence)"
    CACHE STRING "Description in the Plugin Admin entry")

# MinGW leaves the debug information inside the DLL, so the zip gets a stripped copy and
# the build tree keeps its symbols for debugging; MSVC writes it to a separate .pdb.
set(package_strip "")
if(MINGW)
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "the toolchain's strip is needed to package Quillcast.dll")
  endif()
  set(package_strip "${CMAKE_STRIP}")
endif()

set(QUILLCAST_PACKAGE_DIR "${CMAKE_BINARY_DIR}/package")
set(QUILLCAST_PACKAGE_ZIP "${QUILLCAST_PACKAGE_DIR}/Quillcast-${PROJECT_VERSION}-x64.zip")
set(QUILLCAST_NOTICES "${QUILLCAST_PACKAGE_DIR}/THIRD-PARTY-NOTICES.txt")

# The licence texts of what the DLL carries, as the packages that bring it ship them:
# Debian's copyright files, yaml-cpp's LICENSE in the source that build-yaml-cpp.sh
# unpacked beside its install prefix, or vcpkg's copyright files beside the packages'
# CMake configurations.
if(EXISTS "${yaml-cpp_DIR}/copyright")
  set(yaml_cpp_license "${yaml-cpp_DIR}/copyright")
else()
  get_filename_component(yaml_cpp_license "${yaml-cpp_DIR}/../../../../yaml-cpp-src/src/LICENSE" ABSOLUTE)
endif()
if(TARGET nlohmann_json AND EXISTS "/usr/share/doc/nlohmann-json3-dev/copyright")
  set(nlohmann_license "/usr/share/doc/nlohmann-json3-dev/copyright")
else()
  get_filename_component(nlohmann_license "${nlohmann_json_DIR}/../nlohmann-json/copyright" ABSOLUTE)
endif()
set(QUILLCAST_YAML_CPP_LICENSE "${yaml_cpp_license}" CACHE FILEPATH "yaml-cpp's licence text")
set(QUILLCAST_NLOHMANN_JSON_LICENSE "${nlohmann_license}" CACHE FILEPATH
    "nlohmann-json's licence text or Debian copyright file")
set(notice_inputs QUILLCAST_YAML_CPP_LICENSE QUILLCAST_NLOHMANN_JSON_LICENSE)
if(MINGW)
  set(QUILLCAST_MINGW_W64_LICENSE "/usr/share/doc/mingw-w64-x86-64-dev/copyright" CACHE FILEPATH
      "mingw-w64's Debian copyright file")
  list(APPEND notice_inputs QUILLCAST_MINGW_W64_LICENSE)
endif()
foreach(input IN LISTS notice_inputs)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "${${input}} is missing: set ${input} to the licence text to ship")
  endif()
endforeach()

get_target_property(nlohmann_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
list(GET nlohmann_include 0 nlohmann_include)
set(notice_arguments
    "-DOUT=${QUILLCAST_NOTICES}" "-DVERSION=${PROJECT_VERSION}" "-DYAML_CPP_LICENSE=${QUILLCAST_YAML_CPP_LICENSE}"
    "-DNLOHMANN_LICENSE=${QUILLCAST_NLOHMANN_JSON_LICENSE}" "-DNLOHMANN_HEADERS=${nlohmann_include}/nlohmann")
set(notice_depends Quillcast "${CMAKE_SOURCE_DIR}/cmake/make-notices.cmake" "${QUILLCAST_YAML_CPP_LICENSE}"
                   "${QUILLCAST_NLOHMANN_JSON_LICENSE}")
if(MINGW)
  # The link map tells which parts of the mingw-w64 runtime the static link pulled in. It is
  # written in the target's own build directory, which exists before the first link.
  get_target_property(dll_binary_dir Quillcast BINARY_DIR)
  set(link_map "${dll_binary_dir}/Quillcast.map")
  target_link_options(Quillcast PRIVATE "LINKER:-Map=${link_map}")
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libmingwex.a OUTPUT_VARIABLE mingwex
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name OUTPUT_VARIABLE libgcc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(mingw_lib_dir "${mingwex}" DIRECTORY)
  get_filename_component(gcc_lib_dir "${libgcc}" DIRECTORY)
  list(APPEND notice_arguments
       "-DLINK_MAP=${link_map}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}" "-DYAML_CPP_LIBRARY=$<TARGET_FILE:yaml-cpp::yaml-cpp>"
       "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DMINGW_LICENSE=${QUILLCAST_MINGW_W64_LICENSE}"
       "-DMINGW_LIB_DIR=${mingw_lib_dir}" "-DGCC_LIB_DIR=${gcc_lib_dir}")
  list(APPEND notice_depends "${QUILLCAST_MINGW_W64_LICENSE}")
endif()
add_custom_command(
  OUTPUT "${QUILLCAST_NOTICES}"
  COMMAND "${CMAKE_COMMAND}" ${notice_arguments} -P "${CMAKE_SOURCE_DIR}/cmake/make-notices.cmake"
  DEPENDS ${notice_depends}
  COMMENT "Writing THIRD-PARTY-NOTICES.txt"
  VERBATIM)

add_custom_command(
  OUTPUT "${QUILLCAST_PACKAGE_ZIP}" "${QUILLCAST_PACKAGE_ZIP}.sha256" "${QUILLCAST_PACKAGE_DIR}/pluginadmin-entry.json"
  COMMAND "${CMAKE_COMMAND}"
          "-DDLL=$<TARGET_FILE:Quillcast>"
          "-DSTRIP=${package_strip}"
          "-DOUT_DIR=${QUILLCAST_PACKAGE_DIR}"
          "-DZIP=${QUILLCAST_PACKAGE_ZIP}"
          "-DVERSION=${PROJECT_VERSION}"
          "-DHOMEPAGE=${QUILLCAST_HOMEPAGE_URL}"
          "-DDOWNLOAD_URL=${QUILLCAST_DOWNLOAD_URL}"
          "-DAUTHOR=${QUILLCAST_AUTHOR}"
          "-DDESCRIPTION=${QUILLCAST_DESCRIPTION}"
          "-DNOTICES=${QUILLCAST_NOTICES}"
          -P "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  DEPENDS Quillcast "${QUILLCAST_NOTICES}" "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  COMMENT "Packaging Quillcast-${PROJECT_VERSION}-x64.zip"
  VERBATIM)
add_custom_target(package_zip ALL DEPENDS "${QUILLCAST_PACKAGE_ZIP}")

set(QUILLCAST_ASSET_DIR "${CMAKE_SOURCE_DIR}/assets/discord")
set(QUILLCAST_ASSET_ZIP "${QUILLCAST_PACKAGE_DIR}/Quillcast-${PROJECT_VERSION}-discord-assets.zip")
file(GLOB asset_files CONFIGURE_DEPENDS "${QUILLCAST_ASSET_DIR}/*")
add_custom_command(
  OUTPUT "${QUILLCAST_ASSET_ZIP}" "${QUILLCAST_ASSET_ZIP}.sha256"
  COMMAND "${CMAKE_COMMAND}" "-DASSET_DIR=${QUILLCAST_ASSET_DIR}" "-DZIP=${QUILLCAST_ASSET_ZIP}"
          "-DOUT_DIR=${QUILLCAST_PACKAGE_DIR}" "-DNOTICES=${QUILLCAST_NOTICES}"
          -P "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  DEPENDS ${asset_files} "${QUILLCAST_NOTICES}" "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  COMMENT "Packaging Quillcast-${PROJECT_VERSION}-discord-assets.zip"
  VERBATIM)
add_custom_target(package_assets_zip ALL DEPENDS "${QUILLCAST_ASSET_ZIP}")
