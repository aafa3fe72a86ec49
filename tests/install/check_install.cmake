# Installs the build into a fresh prefix and checks the layout a desktop expects: the programs
# with the calibration file in their own folder, links in bin/, the launcher and the icon, and
# that the installed batch decoder finds its calibration file through the link.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSAMPLE=... -P check_install.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(prefix ${WORK_DIR}/prefix)
foreach(path
    lib/corvane-telemetry/corvane-decode
    lib/corvane-telemetry/corvane-telemetry
    lib/corvane-telemetry/CorvaneCoef.csv
    bin/corvane-decode
    bin/corvane-telemetry
    share/applications/corvane-telemetry.desktop
    share/icons/hicolor/scalable/apps/corvane-telemetry.svg
    share/icons/hicolor/48x48/apps/corvane-telemetry.png)
  if(NOT EXISTS ${prefix}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
if(NOT IS_SYMLINK ${prefix}/bin/corvane-decode)
  message(FATAL_ERROR "bin/corvane-decode is not a link into the program's folder")
endif()

file(READ ${prefix}/share/applications/corvane-telemetry.desktop desktop)
foreach(line "Exec=corvane-telemetry %f" "Icon=corvane-telemetry" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the .desktop file lacks ${line}")
  endif()
endforeach()

file(COPY ${SAMPLE} DESTINATION ${WORK_DIR})
get_filename_component(name ${SAMPLE} NAME_WE)
execute_process(COMMAND ${prefix}/bin/corvane-decode --locale de_DE ${WORK_DIR}/${name}.kss
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/${name}.csv)
  message(FATAL_ERROR "the installed corvane-decode failed: ${out}${err}")
endif()
message(STATUS "installed layout is complete: ${out}")
