// X11 and Wayland: no activation policy, a window comes forward through Qt alone, the panel
// or the app draws the tray menu, and Return presses the focused button.
#include "tray/qt/accessory.h"

#include <QWidget>

namespace vantorel {

void makeAccessoryApplication() {
  // A tray app has no taskbar entry as long as it shows no window; nothing to set.
}

void bringToFront(QWidget& window) {
  window.raise();
  window.activateWindow();
}

bool systemDrawsTrayMenu() { return false; }
bool usesTemplateTrayIcon() { return false; }
bool returnPicksDefaultButton() { return false; }

}  // namespace vantorel
