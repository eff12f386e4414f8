# The release package: Quillcast-<version>-x64.zip laid out as Plugin Admin installs it
# (a folder Quillcast holding Quillcast.dll), its SHA-256, and a Plugin Admin list entry;
# beside it Quillcast-<version>-discord-assets.zip, the pictures for a user's own Discord
# application with devicon's licence notice, and its SHA-256.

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
          -P "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  DEPENDS Quillcast "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  COMMENT "Packaging Quillcast-${PROJECT_VERSION}-x64.zip"
  VERBATIM)
add_custom_target(package_zip ALL DEPENDS "${QUILLCAST_PACKAGE_ZIP}")

set(QUILLCAST_ASSET_DIR "${CMAKE_SOURCE_DIR}/assets/discord")
set(QUILLCAST_ASSET_ZIP "${QUILLCAST_PACKAGE_DIR}/Quillcast-${PROJECT_VERSION}-discord-assets.zip")
file(GLOB asset_files CONFIGURE_DEPENDS "${QUILLCAST_ASSET_DIR}/*")
add_custom_command(
  OUTPUT "${QUILLCAST_ASSET_ZIP}" "${QUILLCAST_ASSET_ZIP}.sha256"
  COMMAND "${CMAKE_COMMAND}" "-DASSET_DIR=${QUILLCAST_ASSET_DIR}" "-DZIP=${QUILLCAST_ASSET_ZIP}"
          -P "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  DEPENDS ${asset_files} "${CMAKE_SOURCE_DIR}/cmake/make-package.cmake"
  COMMENT "Packaging Quillcast-${PROJECT_VERSION}-discord-assets.zip"
  VERBATIM)
add_custom_target(package_assets_zip ALL DEPENDS "${QUILLCAST_ASSET_ZIP}")
