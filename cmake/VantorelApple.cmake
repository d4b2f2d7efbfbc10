# macOS: Homebrew's keg-only ICU, and the minimum versions a macOS build needs.
# Included before the dependencies are found; nothing here applies to other systems.

# Set when ICU detected the host time zone: ICU before 74 gets it wrong on macOS 14
# (ICU-22541). The zone now comes from the system's zone files and ICU serves text rules,
# relative-time phrases and the zone fallback; an older ICU is untested. Packagers may lower
# it knowingly.
if(APPLE)
  set(VANTOREL_ICU_MIN_VERSION 74 CACHE STRING "The oldest ICU accepted (macOS only)")
else()
  set(VANTOREL_ICU_MIN_VERSION "" CACHE STRING "The oldest ICU accepted (macOS only)")
endif()

# The oldest macOS that each Qt release runs on, newest first, from Qt's "Qt for macOS"
# pages: the deployment target (and so LSMinimumSystemVersion) must not promise an older
# one. Qt 6.8 is the oldest Qt accepted on Apple; without Qt (no tray app) the default is
# macOS 12, and a target given is taken as it stands.
set(VANTOREL_QT_MIN_APPLE 6.8)
set(_vantorel_qt_macos_minimums "6.12=14.4" "6.10=13.0" "6.8=12.0")
set(_vantorel_macos_floor 12.0)
# The target as the user gave it (empty: follow the Qt found), before this file sets one.
set(_vantorel_target_given "${CMAKE_OSX_DEPLOYMENT_TARGET}")

if(APPLE)
  # Homebrew keeps icu4c out of its prefix (keg-only), so no default search finds it.
  find_program(VANTOREL_BREW brew)
  if(VANTOREL_BREW AND NOT ICU_ROOT)
    execute_process(COMMAND ${VANTOREL_BREW} --prefix icu4c
      OUTPUT_VARIABLE _vantorel_icu_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _vantorel_brew_status ERROR_QUIET)
    if(_vantorel_brew_status EQUAL 0 AND IS_DIRECTORY "${_vantorel_icu_prefix}")
      set(ICU_ROOT "${_vantorel_icu_prefix}" CACHE PATH "Where ICU is installed")
      message(STATUS "ICU from Homebrew: ${ICU_ROOT}")
    endif()
  endif()
endif()

# vantorel_check_apple_versions(): after ICU and Qt are found, fails the configure when they
# do not fit a macOS build (ICU older than VANTOREL_ICU_MIN_VERSION, or a Qt that needs a
# newer macOS than the CMAKE_OSX_DEPLOYMENT_TARGET given) and, when none was given, sets
# CMAKE_OSX_DEPLOYMENT_TARGET to the oldest macOS that the Qt found runs on.
function(vantorel_check_apple_versions)
  if(NOT APPLE)
    return()
  endif()
  if(VANTOREL_ICU_MIN_VERSION AND ICU_VERSION VERSION_LESS VANTOREL_ICU_MIN_VERSION)
    message(FATAL_ERROR "ICU ${ICU_VERSION} is too old for macOS: ICU "
      "${VANTOREL_ICU_MIN_VERSION} or later is needed, because older ones detect the host "
      "time zone wrongly on macOS 14 (ICU-22541). Install it with `brew install icu4c` "
      "(found through `brew --prefix icu4c`), or set ICU_ROOT.")
  endif()
  set(needed ${_vantorel_macos_floor})
  set(reason "the helper")
  if(DEFINED Qt6_VERSION)
    foreach(pair IN LISTS _vantorel_qt_macos_minimums)
      string(REPLACE "=" ";" pair "${pair}")
      list(GET pair 0 qt)
      list(GET pair 1 macos)
      if(Qt6_VERSION VERSION_GREATER_EQUAL qt)
        set(needed ${macos})
        set(reason "Qt ${Qt6_VERSION}")
        break()
      endif()
    endforeach()
  endif()
  if(NOT _vantorel_target_given)
    set(CMAKE_OSX_DEPLOYMENT_TARGET ${needed} PARENT_SCOPE)
    message(STATUS "Deployment target: macOS ${needed}, the oldest that ${reason} runs on")
  elseif(DEFINED Qt6_VERSION AND _vantorel_target_given VERSION_LESS needed)
    message(FATAL_ERROR "${reason} runs on macOS ${needed} and later, but "
      "CMAKE_OSX_DEPLOYMENT_TARGET is ${_vantorel_target_given}: configure a new build "
      "directory with -DCMAKE_OSX_DEPLOYMENT_TARGET=${needed}, or leave it out to follow Qt.")
  endif()
endfunction()
