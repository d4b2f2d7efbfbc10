qt_deploy_runtime_dependencies(
  EXECUTABLE [==[Odd "name"; with ${x} and \ .app]==]
  ADDITIONAL_MODULES [==[Odd "name"; with ${x} and \ .app/Contents/PlugIns/tray.so]==]
)
