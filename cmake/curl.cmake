# libcurl: the static HTTP(S)-only build that scripts/build-curl makes of Debian's curl (what
# scripts/install-deps runs), or, with VARNEL_SYSTEM_CURL, the system's shared libcurl
# (libcurl4-openssl-dev), which costs the helper about 6 ms more at every start.
option(VARNEL_SYSTEM_CURL "Link the system's shared libcurl instead of the one in .deps/curl" OFF)
set(VARNEL_CURL_DIR "${PROJECT_SOURCE_DIR}/.deps/curl" CACHE PATH
  "Where scripts/build-curl put the static libcurl")

if(VARNEL_SYSTEM_CURL)
  find_package(CURL REQUIRED)
  return()
endif()

if(NOT EXISTS "${VARNEL_CURL_DIR}/lib/libcurl.a")
  message(FATAL_ERROR "No libcurl in ${VARNEL_CURL_DIR}: run scripts/install-deps (it builds "
    "one), or configure with -DVARNEL_SYSTEM_CURL=ON to link the system's")
endif()
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
add_library(CURL::libcurl STATIC IMPORTED)
set_target_properties(CURL::libcurl PROPERTIES
  IMPORTED_LOCATION "${VARNEL_CURL_DIR}/lib/libcurl.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VARNEL_CURL_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  INTERFACE_LINK_LIBRARIES "OpenSSL::SSL;OpenSSL::Crypto;Threads::Threads")
