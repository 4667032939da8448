# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where; the Debian package (debian/, scripts/package) installs
# the same.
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

install(FILES ${VARNEL_DESKTOP_DIR}/varnel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
