# The body of the bundle's Qt deployment script, for qt_generate_deploy_script(CONTENT ...).
# Qt's own qt_generate_deploy_app_script writes the bundle's name unquoted, which splits
# "Vantorel Helper.app" into two arguments and stops the install.

# vantorel_qt_deploy_content(OUT_VAR BUNDLE [MODULES files...] [IDENTITY identity]): the
# call that deploys Qt's frameworks and plugins and every other non-system library into
# BUNDLE (a path relative to the install prefix), for the bundle's executable and for the
# MODULES (loadable modules in the bundle, paths as BUNDLE's), and signs the result. macdeployqt rewrites every file it copies and the
# executable (install_name_tool, strip), which breaks their signatures: an Apple Silicon Mac
# kills such a bundle at launch. So it is told to sign what it rewrote and then the bundle,
# with IDENTITY ("-", ad hoc, unless given). The bundle holds no other executable of ours,
# so nothing needs signing before it.
# Every path goes into a bracket argument: spaces, quotes, ";", "$" and "\" stay as they are.
function(vantorel_qt_deploy_content out_var bundle)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "IDENTITY" "MODULES")
  if(NOT arg_IDENTITY)
    set(arg_IDENTITY -)
  endif()
  foreach(path IN LISTS bundle arg_MODULES arg_IDENTITY)
    if(path MATCHES "]=*]")
      message(FATAL_ERROR "vantorel_qt_deploy_content: \"${path}\" cannot be quoted")
    endif()
  endforeach()
  # A Developer ID signature also needs the hardened runtime and a secure timestamp.
  set(deploy_options "")
  if(NOT arg_IDENTITY STREQUAL "-")
    set(deploy_options " -hardened-runtime -timestamp")
  endif()
  set(modules "")
  foreach(module IN LISTS arg_MODULES)
    string(APPEND modules " [==[${module}]==]")
  endforeach()
  if(modules)
    set(modules "\n  ADDITIONAL_MODULES${modules}")
  endif()
  string(CONCAT content "qt_deploy_runtime_dependencies(\n  EXECUTABLE [==[${bundle}]==]${modules}\n"
    "  DEPLOY_TOOL_OPTIONS [==[-codesign=${arg_IDENTITY}]==]${deploy_options}\n)\n")
  set(${out_var} "${content}" PARENT_SCOPE)
endfunction()
