# Tests of the cross build run under Wine in a prefix of the build tree. The prefix is
# created while building (before ctest lists or runs anything), and one wineserver is
# kept alive for the whole test run by a ctest fixture.

set(QUILLCAST_TEST_FIXTURES "")
if(CMAKE_CROSSCOMPILING)
  find_program(QUILLCAST_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(QUILLCAST_WINE NAMES wine64 wine)
  if(NOT QUILLCAST_WINE)
    message(FATAL_ERROR "wine64 is needed to run the tests of the cross build")
  endif()

  get_filename_component(wine_dir "${QUILLCAST_WINE}" DIRECTORY)
  find_program(QUILLCAST_WINESERVER NAMES wineserver PATHS "${wine_dir}" NO_DEFAULT_PATH)
  find_program(QUILLCAST_WINESERVER NAMES wineserver REQUIRED)

  set(QUILLCAST_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(prefix_tool "${CMAKE_SOURCE_DIR}/cmake/wine/wine-prefix.sh")
  configure_file(cmake/wine/wine-run.sh.in "${CMAKE_BINARY_DIR}/wine-run.sh" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/wine-run.sh")

  add_custom_command(
    OUTPUT "${QUILLCAST_WINEPREFIX}/.quillcast-ready"
    COMMAND sh "${prefix_tool}" "${QUILLCAST_WINEPREFIX}" "${QUILLCAST_WINE}" "${QUILLCAST_WINESERVER}" init
    COMMENT "Creating the Wine prefix for the tests"
    VERBATIM)
  add_custom_target(wine_prefix ALL DEPENDS "${QUILLCAST_WINEPREFIX}/.quillcast-ready")

  add_test(NAME wineserver_start
           COMMAND sh "${prefix_tool}" "${QUILLCAST_WINEPREFIX}" "${QUILLCAST_WINE}" "${QUILLCAST_WINESERVER}" start)
  add_test(NAME wineserver_stop
           COMMAND sh "${prefix_tool}" "${QUILLCAST_WINEPREFIX}" "${QUILLCAST_WINE}" "${QUILLCAST_WINESERVER}" stop)
  set_tests_properties(wineserver_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wineserver_stop PROPERTIES FIXTURES_CLEANUP wine)
  set(QUILLCAST_TEST_FIXTURES wine)
endif()

# quillcast_add_test(name SOURCES ... [LIBS ...] [SERVES_PIPES])
# A GoogleTest executable on the core library, run by ctest. SERVES_PIPES marks tests
# that serve \\.\pipe\discord-ipc-N: the pipe namespace is shared, so they never overlap.
function(quillcast_add_test name)
  cmake_parse_arguments(T "SERVES_PIPES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE quillcast_core GTest::gtest_main ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(QUILLCAST_TEST_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${QUILLCAST_TEST_FIXTURES}")
  endif()
  if(T_SERVES_PIPES)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK discord_pipes)
  endif()
endfunction()
