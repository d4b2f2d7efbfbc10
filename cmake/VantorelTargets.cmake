# Per-target compiler settings: warnings, optional -Werror, sanitizers and fuzzing coverage.
function(vantorel_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(VANTOREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VANTOREL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${VANTOREL_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=${VANTOREL_SANITIZE})
    if(VANTOREL_SANITIZE MATCHES "undefined")
      target_compile_options(${target} PRIVATE -fsanitize=float-cast-overflow -fno-sanitize-recover=all)
      target_link_options(${target} PRIVATE -fsanitize=float-cast-overflow)
    endif()
  endif()
  if(VANTOREL_FUZZ)
    # Coverage for libFuzzer in every target; only the fuzz targets link its main.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# vantorel_platform_sources(TARGET MAC files... LINUX files... [OTHER files...]): adds the
# files of the system being built for to TARGET. OTHER is for a system that is neither; left
# out, such a system takes the LINUX files (the POSIX ones).
function(vantorel_platform_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MAC;LINUX;OTHER")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantorel_platform_sources: unexpected ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(APPLE)
    set(files ${arg_MAC})
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT DEFINED arg_OTHER)
    set(files ${arg_LINUX})
  else()
    set(files ${arg_OTHER})
  endif()
  target_sources(${target} PRIVATE ${files})
endfunction()

# vantorel_render_png(SVG PIXELS PNG): a build rule that renders SVG as a PIXELS-square PNG at
# PNG (its folder made), for the tray's icons, the desktop's icons and the app bundle's.
function(vantorel_render_png svg pixels png)
  find_program(VANTOREL_RSVG_CONVERT rsvg-convert REQUIRED)
  get_filename_component(dir "${png}" DIRECTORY)
  get_filename_component(name "${png}" NAME)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${VANTOREL_RSVG_CONVERT} -w ${pixels} -h ${pixels} -o ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering ${name}"
    VERBATIM)
endfunction()
