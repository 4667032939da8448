# SPDX-License-Identifier: GPL-3.0-or-later
# libcurl: Debian's shared library (libcurl4-openssl-dev), so that a security fix of curl
# reaches the helper with the distribution's update.
find_package(CURL REQUIRED)
