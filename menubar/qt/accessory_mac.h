// macOS only: the accessory activation policy (no Dock icon, no menu bar of its own).
#pragma once

namespace vantorel {

// Makes the running application an accessory. Call on the main thread, after the
// QApplication exists.
void makeAccessoryApplication();

}  // namespace vantorel
