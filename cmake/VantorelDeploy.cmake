# The body of the bundle's Qt deployment script, for qt_generate_deploy_script(CONTENT ...).
# Qt's own qt_generate_deploy_app_script writes the bundle's name unquoted, which splits
# "Vantorel Helper.app" into two arguments and stops the install.

# vantorel_qt_deploy_content(OUT_VAR BUNDLE [MODULES files...]): the call that deploys Qt's
# frameworks and plugins and every other non-system library into BUNDLE (a path relative to
# the install prefix), for the bundle's executable and for the MODULES (loadable modules in
# the bundle, paths as BUNDLE's). Every path goes into a bracket argument: spaces, quotes,
# ";", "$" and "\" stay as they are.
function(vantorel_qt_deploy_content out_var bundle)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "MODULES")
  set(modules "")
  foreach(path IN LISTS bundle arg_MODULES)
    if(path MATCHES "]=*]")
      message(FATAL_ERROR "vantorel_qt_deploy_content: \"${path}\" cannot be quoted")
    endif()
  endforeach()
  foreach(module IN LISTS arg_MODULES)
    string(APPEND modules " [==[${module}]==]")
  endforeach()
  if(modules)
    set(modules "\n  ADDITIONAL_MODULES${modules}")
  endif()
  set(${out_var} "qt_deploy_runtime_dependencies(\n  EXECUTABLE [==[${bundle}]==]${modules}\n)\n"
      PARENT_SCOPE)
endfunction()
