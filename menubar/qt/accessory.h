// The tray app's standing among the desktop's applications: no Dock icon, and in front when
// it shows a window.
#pragma once

class QWidget;

namespace vantorel {

// Makes the running application an accessory: on macOS no Dock icon and no menu bar of its
// own (the Info.plist's LSUIElement does the same before launch); elsewhere nothing to do.
// Call on the main thread, after the QApplication exists.
void makeAccessoryApplication();

// Activates the application and orders `window` (shown already) to the front with the
// keyboard focus. An accessory app is not active when its menu is used, so without this
// a dialog may open behind other windows and a pasted token go elsewhere. Main thread.
void bringToFront(QWidget& window);

}  // namespace vantorel
