# The helper's version, from one place: scripts/version (VERSION, and git in a checkout). Read
# before project(), which takes the release part.
#   VANTOREL_FULL_VERSION  the full version, such as 0.1.0 or 0.1.0+git20270104.221538.88b52e5:
#                          --version, the User-Agent, the man page and the module's build stamp
#   VANTOREL_RELEASE       its numbers alone (0.1.0): project(), CPack and the bundle's
#                          Info.plist, whose versions allow nothing else
# VANTOREL_VERSION is the packager's override of the full version, empty by default (the
# Debian build passes its changelog's version).
set(VANTOREL_VERSION "" CACHE STRING "The full version (empty: from scripts/version)")
set(_vantorel_version_root ${CMAKE_CURRENT_LIST_DIR}/..)
if(VANTOREL_VERSION)
  set(_vantorel_version ${VANTOREL_VERSION})
else()
  find_program(VANTOREL_SH sh)
  if(VANTOREL_SH)
    execute_process(COMMAND ${VANTOREL_SH} ${_vantorel_version_root}/scripts/version
                    OUTPUT_VARIABLE _vantorel_version OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _vantorel_version_status)
  endif()
  if(NOT VANTOREL_SH OR NOT _vantorel_version_status EQUAL 0 OR NOT _vantorel_version)
    file(STRINGS ${_vantorel_version_root}/VERSION _vantorel_version LIMIT_COUNT 1)
    string(STRIP "${_vantorel_version}" _vantorel_version)
  endif()
endif()
if(NOT _vantorel_version MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+)([+~][0-9A-Za-z.+~]*)?$")
  message(FATAL_ERROR "Not a version: '${_vantorel_version}' (VERSION or VANTOREL_VERSION)")
endif()
set(VANTOREL_RELEASE ${CMAKE_MATCH_1})
set(VANTOREL_FULL_VERSION ${_vantorel_version})
# A new commit or a new VERSION gives a new version: configure again then.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${_vantorel_version_root}/VERSION)
if(NOT VANTOREL_VERSION AND EXISTS ${_vantorel_version_root}/.git)
  execute_process(COMMAND git -C ${_vantorel_version_root} rev-parse --path-format=absolute
                          --git-path logs/HEAD
                  OUTPUT_VARIABLE _vantorel_git_log OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  if(_vantorel_git_log AND EXISTS ${_vantorel_git_log})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_vantorel_git_log})
  endif()
endif()
