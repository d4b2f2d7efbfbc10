# Stand-in: a Qt 6 package for the faked-Darwin configure of the tray app
# (scripts/lib/apple_checks.sh), so that the module, the executable, the install rules,
# the deployment script and the deployment target are configured on Linux. It declares what
# the project's CMake code uses, with Qt's names: the component targets, Qt6_VERSION, the
# macOS minimums that Qt exports, qt_add_resources and qt_generate_deploy_script. Nothing
# configured with it can be built. VANTOREL_STAND_IN_QT_VERSION and the
# VANTOREL_STAND_IN_QT_MIN_* variables say which Qt it plays.
include(${CMAKE_CURRENT_LIST_DIR}/Qt6ConfigVersion.cmake)
set(Qt6_VERSION ${PACKAGE_VERSION})
set(Qt6_FOUND TRUE)
# Qt writes its minimums as major versions; empty ones are left out, like an older Qt's.
foreach(what MACOS MACOS_SDK MACOS_XCODE)
  if(VANTOREL_STAND_IN_QT_MIN_${what})
    set(QT_SUPPORTED_MIN_${what}_VERSION ${VANTOREL_STAND_IN_QT_MIN_${what}})
  endif()
endforeach()
foreach(component Core Gui ${Qt6_FIND_COMPONENTS})
  if(NOT TARGET Qt6::${component})
    add_library(Qt6::${component} INTERFACE IMPORTED)
  endif()
  set(Qt6${component}_FOUND TRUE)
endforeach()

# Resources compiled into TARGET: nothing here to compile them with.
function(qt_add_resources target name)
endfunction()

# The deployment script: CONTENT after a stand-in of Qt's deploy support, which sets the
# install prefix as Qt's does.
function(qt_generate_deploy_script)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT_SCRIPT;CONTENT;NAME" "")
  set(script "${CMAKE_BINARY_DIR}/.qt/deploy_${arg_TARGET}.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT
    "set(QT_DEPLOY_PREFIX \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")\n${arg_CONTENT}")
  set(${arg_OUTPUT_SCRIPT} "${script}" PARENT_SCOPE)
endfunction()
