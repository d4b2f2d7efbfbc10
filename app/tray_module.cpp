// The tray module's entry, called by the program once it has loaded the module.
#include "app/tray_module.h"

#include "app/tray_app.h"

extern "C" int vantorel_tray_main(int argc, char** argv, const vantorel::SyncSettings* settings) {
  return vantorel::runTrayApp(argc, argv, *settings);
}
