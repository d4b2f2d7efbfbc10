# macOS: Homebrew's keg-only ICU, and the minimum versions a macOS build needs.
# Included before the dependencies are found; nothing here applies to other systems.

# ICU before 74 detects the host time zone wrongly on macOS 14 (ICU-22541), and the
# upload document carries that zone. Packagers may lower it knowingly.
if(APPLE)
  set(VANTOREL_ICU_MIN_VERSION 74 CACHE STRING "The oldest ICU accepted (macOS only)")
else()
  set(VANTOREL_ICU_MIN_VERSION "" CACHE STRING "The oldest ICU accepted (macOS only)")
endif()

# The oldest macOS that each Qt release runs on, newest first: the deployment target (and so
# LSMinimumSystemVersion) must not promise an older one. Qt 6.8 is the oldest Qt accepted
# on Apple.
set(VANTOREL_QT_MIN_APPLE 6.8)
set(_vantorel_qt_macos_minimums "6.12=14.4" "6.10=13.0" "6.8=12.0")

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
# do not fit a macOS build: ICU older than VANTOREL_ICU_MIN_VERSION, or a Qt that needs a
# newer macOS than CMAKE_OSX_DEPLOYMENT_TARGET.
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
  if(NOT DEFINED Qt6_VERSION)
    return()
  endif()
  foreach(pair IN LISTS _vantorel_qt_macos_minimums)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 qt)
    list(GET pair 1 macos)
    if(Qt6_VERSION VERSION_GREATER_EQUAL qt)
      if(CMAKE_OSX_DEPLOYMENT_TARGET VERSION_LESS macos)
        message(FATAL_ERROR "Qt ${Qt6_VERSION} runs on macOS ${macos} and later, but "
          "CMAKE_OSX_DEPLOYMENT_TARGET is ${CMAKE_OSX_DEPLOYMENT_TARGET}: configure a new "
          "build directory with -DCMAKE_OSX_DEPLOYMENT_TARGET=${macos}.")
      endif()
      return()
    endif()
  endforeach()
endfunction()
