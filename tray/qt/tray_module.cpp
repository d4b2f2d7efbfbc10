// The tray module's entry, called by the program once it has loaded the module, and its stamp.
#include "tray/qt/tray_module.h"

#include "config/build_info.h"
#include "tray/qt/tray_app.h"

extern "C" const char* const vantorel_tray_stamp = vantorel::build::kBuildStamp;

extern "C" int vantorel_tray_main(int argc, char** argv, const vantorel::SyncSettings* settings) {
  return vantorel::runTrayApp(argc, argv, *settings);
}
