# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of the core that builds without Qt, libcurl and gumbo: on Windows (cross-built
# with MinGW-w64) they run under wine, in a wine prefix of the build folder's own.

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VARNEL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Platform-neutral tests and this system's own; the rest needs what this build leaves out
# (reading a page, the network, a whole refresh over HTTP) or tests POSIX file systems (size
# limits, tmpfs, modes, XDG folders, FIFOs).
file(GLOB infra_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/infra/*_test.cpp)
list(FILTER infra_tests EXCLUDE REGEX "${VARNEL_OTHER_SYSTEM_TESTS}")
# Of the parser, the helper's answer; of the releases, the tables, their state files, the
# comparison and the pop-ups' placement.
set(parser_tests ${CMAKE_CURRENT_SOURCE_DIR}/parser/page_answer_test.cpp)
file(GLOB releases_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/releases/*_test.cpp)
list(FILTER releases_tests EXCLUDE REGEX "${VARNEL_OTHER_SYSTEM_TESTS}")
list(FILTER releases_tests EXCLUDE REGEX "/refresh_test\\.cpp$")

foreach(name infra parser releases)
  set(exe varnel_${name}_tests)
  add_executable(${exe} ${${name}_tests})
  target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/temp_dir.cpp)
  target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE varnel_releases gtest gtest_main)
  # One run per executable: every start of wine costs a second or two.
  add_test(NAME ${exe} COMMAND ${exe} --gtest_brief=1)
  set_tests_properties(${exe} PROPERTIES FIXTURES_REQUIRED wine_prefix)
endforeach()

if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(wine_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" "WINEDEBUG=-all"
    # No Mono or Gecko: wine would offer to download them.
    "WINEDLLOVERRIDES=mscoree,mshtml=d")
  # The first start of a fresh prefix sets it up, which takes a while; it is done once, as a
  # test of its own, bounded by its timeout.
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
  # Waits for the wine server to end, so that no process outlives the tests.
  get_filename_component(wine_dir ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
  find_program(VARNEL_WINESERVER NAMES wineserver HINTS ${wine_dir} /usr/lib/wine REQUIRED)
  add_test(NAME wine_server_end COMMAND ${VARNEL_WINESERVER} -w)
  set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)
  set_tests_properties(wine_prefix wine_server_end varnel_infra_tests varnel_parser_tests
    varnel_releases_tests
    PROPERTIES ENVIRONMENT "${wine_env}" ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
endif()
