# The body of the bundle's Qt deployment script, for qt_generate_deploy_script(CONTENT ...).
# Qt's own qt_generate_deploy_app_script writes the bundle's name unquoted, which splits
# "Vantorel Helper.app" into two arguments and stops the install.

# vantorel_qt_deploy_content(OUT_VAR BUNDLE MODULE): the call that deploys Qt's frameworks
# and plugins and every other non-system library into BUNDLE (a path relative to the install
# prefix), for the bundle's executable and for MODULE, the tray module that it loads at run
# time (a path relative to the install prefix too). Each is a bracket argument: spaces,
# quotes, ";", "$" and "\" stay as they are.
function(vantorel_qt_deploy_content out_var bundle module)
  foreach(path IN ITEMS "${bundle}" "${module}")
    if(path MATCHES "]=*]")
      message(FATAL_ERROR "vantorel_qt_deploy_content: \"${path}\" cannot be quoted")
    endif()
  endforeach()
  set(${out_var} "qt_deploy_runtime_dependencies(\n  EXECUTABLE [==[${bundle}]==]\n\
  ADDITIONAL_MODULES [==[${module}]==]\n)\n" PARENT_SCOPE)
endfunction()
