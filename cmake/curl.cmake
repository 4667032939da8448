# SPDX-License-Identifier: GPL-3.0-or-later
# libcurl: Debian's shared library (libcurl4-openssl-dev), so that a security fix of curl
# reaches the helper with the distribution's update.
find_package(CURL REQUIRED)
# Its TLS library, OpenSSL: a helper whose transfers are all plain HTTP sets it up lighter
# than libcurl would.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
