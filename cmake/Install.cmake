# Installed layout (prefix /usr for the .deb):
#   lib/corvane-telemetry/   the programs with CorvaneCoef.csv beside them (the program's folder)
#   bin/                     links to both programs, so they are in the PATH
#   share/applications/      the launcher; share/icons/hicolor/ the icon
include(GNUInstallDirs)
set(CORVANE_APP_DIR ${CMAKE_INSTALL_LIBDIR}/corvane-telemetry)
set(CORVANE_PROGRAMS corvane-decode)
if(TARGET corvane-telemetry)
  list(APPEND CORVANE_PROGRAMS corvane-telemetry)
endif()

install(TARGETS ${CORVANE_PROGRAMS} RUNTIME DESTINATION ${CORVANE_APP_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/CorvaneCoef.csv DESTINATION ${CORVANE_APP_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvane-telemetry/samples)

# The links in bin/ point at the program's folder; the programs find the calibration file
# through their own resolved path.
foreach(program ${CORVANE_PROGRAMS})
  file(RELATIVE_PATH target /usr/${CMAKE_INSTALL_BINDIR} /usr/${CORVANE_APP_DIR}/${program})
  set(link ${CMAKE_BINARY_DIR}/links/${program})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

if(TARGET corvane-telemetry)
  install(FILES ${CMAKE_SOURCE_DIR}/share/applications/corvane-telemetry.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_PACKAGE_NAME corvane-telemetry)
set(CPACK_PACKAGE_VENDOR "Corvane ground station crew")
set(CPACK_PACKAGE_CONTACT "Corvane decoder maintainers <n0call@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Decoder for the telemetry of the Corvane amateur satellite")
set(CPACK_PACKAGE_DESCRIPTION
    "Opens KISS logs of received AX.25 packets, calibrates the satellite's 78 telemetry channels, shows and charts them, checks their limits and writes CSV files and text reports. Includes corvane-decode for batch conversion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
