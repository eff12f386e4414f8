# nlohmann::json and yaml-cpp. The cross build takes nlohmann's headers alone from the
# Linux system (the whole /usr/include would mix glibc headers into the mingw build)
# and yaml-cpp from the cross-built cache; elsewhere both come from find_package.

set(QUILLCAST_NLOHMANN_SOURCE "/usr/include/nlohmann" CACHE PATH
    "Directory of nlohmann's headers to stage for the cross build")

if(CMAKE_CROSSCOMPILING AND EXISTS "${QUILLCAST_NLOHMANN_SOURCE}/json.hpp")
  set(staged "${CMAKE_BINARY_DIR}/third_party/include")
  file(COPY "${QUILLCAST_NLOHMANN_SOURCE}" DESTINATION "${staged}")
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE "${staged}")
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json CONFIG REQUIRED)
endif()

find_package(yaml-cpp CONFIG REQUIRED)
if(NOT TARGET yaml-cpp::yaml-cpp)
  add_library(yaml-cpp::yaml-cpp ALIAS yaml-cpp)
endif()
