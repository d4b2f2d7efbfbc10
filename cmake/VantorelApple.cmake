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

# What each Qt release needs on macOS, newest first, from Qt's "Qt for macOS" pages: the
# oldest macOS it runs on (the deployment target, and so LSMinimumSystemVersion, must not
# promise an older one), and the oldest macOS SDK and Xcode that build it, as
# QT=MACOS=SDK=XCODE. A Qt that exports its own minimums (QT_SUPPORTED_MIN_MACOS_VERSION and
# the SDK's and Xcode's) is taken at its word; this table serves a Qt that does not. Qt 6.8 is
# the oldest Qt accepted on Apple; without Qt (no tray app) the default is macOS 12, and a
# target given is taken as it stands.
set(VANTOREL_QT_MIN_APPLE 6.8)
set(_vantorel_qt_macos_minimums "6.12=14.4=15=16" "6.10=13.0=14=15" "6.8=12.0=14=15")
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

# _vantorel_apple_linked_files(OUT_VAR): the library files from outside the SDK that the
# helper links (Homebrew's ICU, Abseil and Qt), which the bundle ships.
function(_vantorel_apple_linked_files out_var)
  set(files)
  foreach(component UC I18N DATA)
    if(ICU_${component}_LIBRARY)
      list(APPEND files "${ICU_${component}_LIBRARY}")
    endif()
  endforeach()
  foreach(target absl::time absl::time_zone Qt6::Core Qt6::Gui Qt6::Widgets)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
      continue()
    endif()
    foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO
                     IMPORTED_LOCATION_NOCONFIG IMPORTED_LOCATION)
      get_target_property(location ${target} ${property})
      if(location)
        list(APPEND files "${location}")
        break()
      endif()
    endforeach()
  endforeach()
  list(FILTER files EXCLUDE REGEX "^(/usr/lib/|/System/)|\\.tbd$")
  list(REMOVE_DUPLICATES files)
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# _vantorel_apple_newest_minos(OUT_VERSION OUT_FILE FILES...): the newest macOS that any
# architecture of FILES needs (the minos of LC_BUILD_VERSION, or LC_VERSION_MIN_MACOSX's
# version), and the file that needs it; empty without otool. A Homebrew bottle is built for
# the macOS it was made on, whatever the bundle promises.
function(_vantorel_apple_newest_minos out_version out_file)
  find_program(VANTOREL_OTOOL otool)
  set(newest "")
  set(newest_file "")
  if(VANTOREL_OTOOL)
    foreach(file IN LISTS ARGN)
      execute_process(COMMAND ${VANTOREL_OTOOL} -arch all -l "${file}"
        OUTPUT_VARIABLE commands ERROR_QUIET RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        continue()
      endif()
      # minos belongs to LC_BUILD_VERSION alone; a "version" line also to its tools and to
      # other commands, so only the one right after LC_VERSION_MIN_MACOSX's cmdsize counts.
      string(REGEX MATCHALL "\n *minos +[0-9.]+" found "${commands}")
      string(REGEX MATCHALL "LC_VERSION_MIN_MACOSX\n *cmdsize +[0-9]+\n *version +[0-9.]+"
        older "${commands}")
      foreach(line IN LISTS found older)
        string(REGEX REPLACE ".* " "" version "${line}")
        if(NOT newest OR version VERSION_GREATER newest)
          set(newest ${version})
          set(newest_file "${file}")
        endif()
      endforeach()
    endforeach()
  endif()
  set(${out_version} "${newest}" PARENT_SCOPE)
  set(${out_file} "${newest_file}" PARENT_SCOPE)
endfunction()

# _vantorel_apple_qt_minimums(OUT_MACOS OUT_SDK OUT_XCODE): what the Qt found needs, from
# Qt's own exported minimums where it has them, else from the table above.
function(_vantorel_apple_qt_minimums out_macos out_sdk out_xcode)
  set(macos "")
  set(sdk "")
  set(xcode "")
  foreach(entry IN LISTS _vantorel_qt_macos_minimums)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 qt)
    if(Qt6_VERSION VERSION_GREATER_EQUAL qt)
      list(GET entry 1 macos)
      list(GET entry 2 sdk)
      list(GET entry 3 xcode)
      break()
    endif()
  endforeach()
  if(QT_SUPPORTED_MIN_MACOS_VERSION)
    set(macos ${QT_SUPPORTED_MIN_MACOS_VERSION})
    # Qt writes the major version alone; LSMinimumSystemVersion reads better as 13.0.
    if(NOT macos MATCHES "\\.")
      string(APPEND macos ".0")
    endif()
  endif()
  if(QT_SUPPORTED_MIN_MACOS_SDK_VERSION)
    set(sdk ${QT_SUPPORTED_MIN_MACOS_SDK_VERSION})
  endif()
  if(QT_SUPPORTED_MIN_MACOS_XCODE_VERSION)
    set(xcode ${QT_SUPPORTED_MIN_MACOS_XCODE_VERSION})
  endif()
  set(${out_macos} "${macos}" PARENT_SCOPE)
  set(${out_sdk} "${sdk}" PARENT_SCOPE)
  set(${out_xcode} "${xcode}" PARENT_SCOPE)
endfunction()

# _vantorel_apple_check_tools(QT SDK XCODE): fails the configure when the macOS SDK or the
# Xcode that builds is older than the Qt found needs, before a build fails on it. Their
# versions come from xcrun and xcodebuild, or VANTOREL_MACOS_SDK_VERSION and
# VANTOREL_XCODE_VERSION; one that cannot be told (the command line tools have no
# xcodebuild) is not checked.
function(_vantorel_apple_check_tools qt sdk xcode)
  if(NOT DEFINED VANTOREL_MACOS_SDK_VERSION)
    find_program(VANTOREL_XCRUN xcrun)
    set(VANTOREL_MACOS_SDK_VERSION "")
    if(VANTOREL_XCRUN)
      execute_process(COMMAND ${VANTOREL_XCRUN} --sdk macosx --show-sdk-version
        OUTPUT_VARIABLE VANTOREL_MACOS_SDK_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(NOT DEFINED VANTOREL_XCODE_VERSION)
    find_program(VANTOREL_XCODEBUILD xcodebuild)
    set(VANTOREL_XCODE_VERSION "")
    if(VANTOREL_XCODEBUILD)
      execute_process(COMMAND ${VANTOREL_XCODEBUILD} -version
        OUTPUT_VARIABLE banner ERROR_QUIET RESULT_VARIABLE status)
      if(status EQUAL 0 AND banner MATCHES "^Xcode ([0-9.]+)")
        set(VANTOREL_XCODE_VERSION ${CMAKE_MATCH_1})
      endif()
    endif()
  endif()
  if(sdk AND VANTOREL_MACOS_SDK_VERSION AND VANTOREL_MACOS_SDK_VERSION VERSION_LESS sdk)
    message(FATAL_ERROR "Qt ${qt} needs the macOS ${sdk} SDK or later, but the SDK is "
      "macOS ${VANTOREL_MACOS_SDK_VERSION}: install Xcode ${xcode} or later "
      "(xcode-select --switch), or use an older Qt.")
  endif()
  if(xcode AND VANTOREL_XCODE_VERSION AND VANTOREL_XCODE_VERSION VERSION_LESS xcode)
    message(FATAL_ERROR "Qt ${qt} needs Xcode ${xcode} or later, but Xcode is "
      "${VANTOREL_XCODE_VERSION}: install a newer one (xcode-select --switch), or use an "
      "older Qt.")
  endif()
endfunction()

# vantorel_check_apple_versions(): after ICU, Abseil and Qt are found, fails the configure when
# they do not fit a macOS build (ICU older than VANTOREL_ICU_MIN_VERSION; an SDK or Xcode
# older than the Qt needs; a Qt, or a library the bundle ships, that needs a newer macOS than
# the CMAKE_OSX_DEPLOYMENT_TARGET given) and, when none was given, sets
# CMAKE_OSX_DEPLOYMENT_TARGET to the oldest macOS that the Qt found and every library the
# bundle ships run on.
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
    _vantorel_apple_qt_minimums(qt_macos qt_sdk qt_xcode)
    _vantorel_apple_check_tools(${Qt6_VERSION} "${qt_sdk}" "${qt_xcode}")
    if(qt_macos)
      set(needed ${qt_macos})
      set(reason "Qt ${Qt6_VERSION}")
    endif()
  endif()
  _vantorel_apple_linked_files(files)
  _vantorel_apple_newest_minos(library_macos library_file ${files})
  if(library_macos AND library_macos VERSION_GREATER needed)
    set(needed ${library_macos})
    get_filename_component(library_name "${library_file}" NAME)
    set(reason "${library_name} (${library_file}, which the bundle ships)")
  endif()
  if(NOT _vantorel_target_given)
    set(CMAKE_OSX_DEPLOYMENT_TARGET ${needed} PARENT_SCOPE)
    message(STATUS "Deployment target: macOS ${needed}, the oldest that ${reason} runs on")
  elseif(_vantorel_target_given VERSION_LESS needed AND NOT reason STREQUAL "the helper")
    message(FATAL_ERROR "${reason} runs on macOS ${needed} and later, but "
      "CMAKE_OSX_DEPLOYMENT_TARGET is ${_vantorel_target_given}: configure a new build "
      "directory with -DCMAKE_OSX_DEPLOYMENT_TARGET=${needed}, or leave it out to follow "
      "what the bundle ships.")
  endif()
endfunction()
