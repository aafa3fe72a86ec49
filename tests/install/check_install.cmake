# Installs the build into a fresh prefix and checks the layout a desktop expects: the programs
# with the calibration file in their own folder (a link to etc/, where the user edits it), links
# in bin/, the launcher and the icon, only the sample log among the samples, and that the
# installed batch decoder finds its calibration file through the links and tells its version.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSAMPLE=... -DVERSION=... -P check_install.cmake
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
    etc/corvane-telemetry/CorvaneCoef.csv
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

file(READ_SYMLINK ${prefix}/lib/corvane-telemetry/CorvaneCoef.csv calibration_link)
if(NOT calibration_link STREQUAL "../../etc/corvane-telemetry/CorvaneCoef.csv"
   OR IS_SYMLINK ${prefix}/etc/corvane-telemetry/CorvaneCoef.csv)
  message(FATAL_ERROR "the calibration file beside the programs must be a link to etc/corvane-telemetry/"
                      "CorvaneCoef.csv, a file of its own; the link points to '${calibration_link}'")
endif()
file(GLOB samples RELATIVE ${prefix}/share/corvane-telemetry/samples ${prefix}/share/corvane-telemetry/samples/*)
if(NOT samples STREQUAL "pass.kss")
  message(FATAL_ERROR "the samples must be the sample log alone, not: ${samples}")
endif()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${prefix}/share/applications/corvane-telemetry.desktop
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

file(READ ${prefix}/share/applications/corvane-telemetry.desktop desktop)
foreach(line "Exec=corvane-telemetry %f" "Icon=corvane-telemetry" "Type=Application")
  string(FIND "${desktop}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the .desktop file lacks ${line}")
  endif()
endforeach()

execute_process(COMMAND ${prefix}/bin/corvane-decode --version OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out STREQUAL "corvane-decode ${VERSION}\n")
  message(FATAL_ERROR "corvane-decode --version says '${out}${err}', the build's version is ${VERSION}")
endif()

file(COPY ${SAMPLE} DESTINATION ${WORK_DIR})
get_filename_component(name ${SAMPLE} NAME_WE)
execute_process(COMMAND ${prefix}/bin/corvane-decode --locale de_DE ${WORK_DIR}/${name}.kss
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/${name}.csv)
  message(FATAL_ERROR "the installed corvane-decode failed: ${out}${err}")
endif()
message(STATUS "installed layout is complete: ${out}")
