# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where, and the .deb that CPack makes of it (scripts/package).
# Only the program, its helpers and its desktop files are installed: no tools, tests or
# benchmarks.
include(GNUInstallDirs)

install(TARGETS varnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Helpers are the program's own business, not commands on the user's PATH.
if(TARGET varnel-fetch)
  install(TARGETS varnel-fetch RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/varnel)
endif()

set(VARNEL_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/share/linux)
install(FILES ${VARNEL_DESKTOP_DIR}/${VARNEL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VARNEL_DESKTOP_DIR}/${VARNEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/share/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Debian ships manual pages compressed; -n keeps the time stamp out, so the bytes repeat.
set(VARNEL_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man1/varnel.1.gz)
add_custom_command(OUTPUT ${VARNEL_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man1
  COMMAND gzip -9nc ${VARNEL_DESKTOP_DIR}/varnel.1 > ${VARNEL_MAN_PAGE}
  DEPENDS ${VARNEL_DESKTOP_DIR}/varnel.1
  VERBATIM)
add_custom_target(varnel-man-page ALL DEPENDS ${VARNEL_MAN_PAGE})
install(FILES ${VARNEL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VENDOR "Варнел")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "announces new releases of 1C:Enterprise configurations")
# CPack indents the lines; Debian wants them short.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Варнел tells users of 1C:Enterprise (1С:Предприятие) when a new release of a"
  "configuration they use is published. It reads the page with the tables of the"
  "latest releases of configurations for 1C:Enterprise 7.7 and 8.1 and of"
  "regulated-reporting packages, keeps its own copy of those tables, and announces"
  "a changed release of every ticked product in a small stay-on-top pop-up."
  "It lives in the tray and starts with the desktop session. Its interface is in"
  "Russian.")
string(REGEX REPLACE "^www\\." "" VARNEL_MAIL_DOMAIN "${VARNEL_SITE_HOST}")
set(CPACK_PACKAGE_CONTACT "Varnel developers <varnel@${VARNEL_MAIL_DOMAIN}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${VARNEL_SITE_HOST}/varnel/index.php")
# dpkg-shlibdeps names the libraries' packages; the forms are laid out for the widths of
# Liberation Sans, which stands in for the original face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
