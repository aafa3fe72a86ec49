# Builds the .deb with cpack into a scratch folder and checks what dpkg will do with it: the
# calibration file is a conffile in /etc (an upgrade or a reinstall keeps an edited file, a
# remove leaves it), the program's folder links to it, the samples are the sample log alone, and
# the package carries the build's version.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DCPACK=... -P check_package.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb ${WORK_DIR}/*.deb)
if(NOT result EQUAL 0 OR NOT deb)
  message(FATAL_ERROR "cpack failed: ${out}")
endif()

execute_process(COMMAND dpkg-deb -e ${deb} ${WORK_DIR}/control RESULT_VARIABLE result)
file(READ ${WORK_DIR}/control/control control)
if(NOT result EQUAL 0 OR NOT control MATCHES "\nVersion: ${VERSION}\n")
  message(FATAL_ERROR "the package's version is not ${VERSION}:\n${control}")
endif()
if(NOT control MATCHES "\nDepends: [^\n]*libqt6sql6-sqlite")
  message(FATAL_ERROR "the package does not depend on the SQLite driver of Qt SQL:\n${control}")
endif()
if(NOT EXISTS ${WORK_DIR}/control/conffiles)
  message(FATAL_ERROR "the package has no conffiles")
endif()
file(READ ${WORK_DIR}/control/conffiles conffiles)
if(NOT conffiles STREQUAL "/etc/corvane-telemetry/CorvaneCoef.csv\n")
  message(FATAL_ERROR "the conffiles must be the calibration file alone, not:\n${conffiles}")
endif()

execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents)
foreach(entry "-rw-r--r-- [^\n]* ./etc/corvane-telemetry/CorvaneCoef.csv\n"
              "./usr/lib/corvane-telemetry/CorvaneCoef.csv -> /etc/corvane-telemetry/CorvaneCoef.csv\n"
              "./usr/share/corvane-telemetry/samples/pass.kss\n")
  if(NOT contents MATCHES "${entry}")
    message(FATAL_ERROR "the package lacks ${entry}:\n${contents}")
  endif()
endforeach()
string(REGEX MATCHALL "./usr/share/corvane-telemetry/samples/[^\n]+" samples "${contents}")
if(NOT samples STREQUAL "./usr/share/corvane-telemetry/samples/pass.kss")
  message(FATAL_ERROR "the samples must be the sample log alone, not: ${samples}")
endif()
message(STATUS "${deb}: conffiles ${conffiles}")
