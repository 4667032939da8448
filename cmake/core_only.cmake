# SPDX-License-Identifier: GPL-3.0-or-later
# The core that builds without Qt, libcurl and gumbo (infra and the release tables' state
# files), with its tests. Used for the Windows build: see cmake/mingw-w64-x86_64.cmake.

set(VARNEL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build the tests with")
set(VARNEL_JSON_INCLUDE_DIR /usr/include CACHE PATH "Folder that holds nlohmann/json.hpp")

# nlohmann json is headers only. A folder of its own with just that library keeps the host's
# /usr/include (and its glibc headers) off a cross compiler's include path.
if(NOT EXISTS ${VARNEL_JSON_INCLUDE_DIR}/nlohmann/json.hpp)
  message(FATAL_ERROR "no nlohmann/json.hpp in ${VARNEL_JSON_INCLUDE_DIR} (nlohmann-json3-dev)")
endif()
set(json_dir ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_dir})
file(CREATE_LINK ${VARNEL_JSON_INCLUDE_DIR}/nlohmann ${json_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_dir})

enable_testing()
add_subdirectory(src)
add_subdirectory(tests)
