# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DCPACK=<cpack> -DBUILD_DIR=<build> -DPACKAGE_DIR=<dir> -P make_test_package.cmake: makes the Debian
# package of the program already built in <build>, in an emptied <dir>.
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${PACKAGE_DIR}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB packages "${PACKAGE_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages: ${packages}")
endif()
