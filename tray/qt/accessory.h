// The tray app's standing among the desktop's applications (no Dock icon, in front when it
// shows a window) and the other ways in which the desktop's conventions differ.
#pragma once

class QWidget;

namespace vantorel {

// Makes the running application an accessory: on macOS no Dock icon and no menu bar of its
// own (the Info.plist's LSUIElement does the same before launch), and the notification
// service set up, its permission asked for once; elsewhere nothing to do. Call on the main
// thread, after the QApplication exists.
void makeAccessoryApplication();

// Activates the application and orders `window` (shown already) to the front with the
// keyboard focus. An accessory app is not active when its menu is used, so without this
// a dialog may open behind other windows and a pasted token go elsewhere. Main thread.
void bringToFront(QWidget& window);

// True where the system draws the tray menu and opens it on every click by itself (the macOS
// menu bar): the app can neither open it nor tell whether a panel exports it.
bool systemDrawsTrayMenu();

// True where tray icons are template images that the system tints to suit the menu bar.
bool usesTemplateTrayIcon();

// True where Return in an alert always picks its default (first) button and buttons take no
// keyboard focus (macOS); false where Return presses the button that has the focus and the
// default button only when no button has it (Linux desktops).
bool returnPicksDefaultButton();

}  // namespace vantorel
