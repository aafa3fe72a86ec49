# Installed layout (prefix /usr for the .deb):
#   lib/corvane-telemetry/   the programs, and CorvaneCoef.csv beside them as a link to the
#                            calibration file in /etc (the programs read it from their own folder)
#   /etc/corvane-telemetry/  CorvaneCoef.csv, the user's to edit: a conffile of the package, so an
#                            upgrade or a reinstall keeps an edited file. Under any other prefix:
#                            PREFIX/etc/corvane-telemetry/
#   bin/                     links to both programs, so they are in the PATH
#   share/applications/      the launcher; share/icons/hicolor/ the icon
include(GNUInstallDirs)
set(CORVANE_CALIBRATION_NAME CorvaneCoef.csv)
set(CORVANE_APP_DIR ${CMAKE_INSTALL_LIBDIR}/corvane-telemetry)
set(CORVANE_PROGRAMS corvane-decode)
if(TARGET corvane-telemetry)
  list(APPEND CORVANE_PROGRAMS corvane-telemetry)
endif()

install(TARGETS ${CORVANE_PROGRAMS} RUNTIME DESTINATION ${CORVANE_APP_DIR})
# Only the sample log: a CSV that a tour of the sample left beside it is not shipped.
install(FILES ${CMAKE_SOURCE_DIR}/data/samples/pass.kss DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane-telemetry/samples)

# The calibration file's folder follows the prefix at install time, the way GNUInstallDirs
# places etc/: /etc for the prefix /usr (the package), PREFIX/etc for any other prefix. The link
# beside the programs is absolute into /etc, relative under another prefix.
set(CORVANE_LINKS ${CMAKE_BINARY_DIR}/links)
file(MAKE_DIRECTORY ${CORVANE_LINKS}/system ${CORVANE_LINKS}/prefix)
file(CREATE_LINK /${CMAKE_INSTALL_SYSCONFDIR}/corvane-telemetry/${CORVANE_CALIBRATION_NAME}
     ${CORVANE_LINKS}/system/${CORVANE_CALIBRATION_NAME} SYMBOLIC)
file(RELATIVE_PATH etc_from_app /${CORVANE_APP_DIR} /${CMAKE_INSTALL_SYSCONFDIR}/corvane-telemetry)
file(CREATE_LINK ${etc_from_app}/${CORVANE_CALIBRATION_NAME} ${CORVANE_LINKS}/prefix/${CORVANE_CALIBRATION_NAME} SYMBOLIC)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(etc /${CMAKE_INSTALL_SYSCONFDIR}/corvane-telemetry)
    set(link ${CORVANE_LINKS}/system/${CORVANE_CALIBRATION_NAME})
  else()
    set(etc \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}/corvane-telemetry)
    set(link ${CORVANE_LINKS}/prefix/${CORVANE_CALIBRATION_NAME})
  endif()
  file(INSTALL ${CMAKE_SOURCE_DIR}/data/${CORVANE_CALIBRATION_NAME} DESTINATION \${etc}
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(INSTALL \${link} DESTINATION \${CMAKE_INSTALL_PREFIX}/${CORVANE_APP_DIR})
")

# The links in bin/ point at the program's folder; the programs find the calibration file
# through their own resolved path.
foreach(program ${CORVANE_PROGRAMS})
  file(RELATIVE_PATH target /usr/${CMAKE_INSTALL_BINDIR} /usr/${CORVANE_APP_DIR}/${program})
  set(link ${CORVANE_LINKS}/${program})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

if(TARGET corvane-telemetry)
  install(FILES ${CMAKE_SOURCE_DIR}/share/applications/corvane-telemetry.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_PACKAGE_NAME corvane-telemetry)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION}) # the one version, from project()
set(CPACK_PACKAGE_VENDOR "Corvane ground station crew")
set(CPACK_PACKAGE_CONTACT "Corvane decoder maintainers <n0call@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Decoder for the telemetry of the Corvane amateur satellite")
set(CPACK_PACKAGE_DESCRIPTION
    "Opens KISS logs of received AX.25 packets, calibrates the satellite's 78 telemetry channels, shows and charts them, checks their limits and writes CSV files and text reports. Includes corvane-decode for batch conversion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt SQL loads its SQLite driver as a plugin, which no linked library brings along.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
# Dire Wolf's atest demodulates recorded passes (corvane-decode --audio); without it everything
# else works, and --audio says which package to install.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS direwolf)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg keeps an edited calibration file on upgrade and reinstall, and a remove leaves it.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/${CMAKE_INSTALL_SYSCONFDIR}/corvane-telemetry/${CORVANE_CALIBRATION_NAME}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_GENERATOR DEB)
include(CPack)
