// The thin user-interface layer the tray app talks to: status item, menu, alerts, browser,
// relative time, timer and queues. One real backend (Qt) and one fake for tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantorel {

// One entry of a menu. Owned by its menu; references stay valid as long as the menu lives.
// Main thread only.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // A new title shows at once, also while the menu is open.
  virtual void setTitle(const std::string& title) = 0;
  virtual void setEnabled(bool enabled) = 0;
};

// What an entry shows and does. `keyEquivalent` is a lower-case letter typed with the
// platform's command modifier (Command on macOS, Ctrl elsewhere), or 0 for none. An entry
// without an action is information only.
struct MenuItemSpec {
  std::string title;
  std::function<void()> action;
  char keyEquivalent = 0;
  bool enabled = true;
};

// A flat menu. Choosing an enabled entry, or typing its key equivalent while the menu is
// open, calls its action on the main thread. Where a key equivalent cannot work (a menu that
// the panel draws in its own process) the backend neither shows nor binds it.
class Menu {
 public:
  virtual ~Menu() = default;
  virtual MenuItem& addItem(MenuItemSpec spec) = 0;
  virtual void addSeparator() = 0;
  // Calls `handler` on the main thread each time the menu is about to open, before it is
  // shown, also when a panel draws it; titles set by the handler show in that opening.
  virtual void setAboutToShow(std::function<void()> handler) = 0;
};

// The one item in the system tray / menu bar.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
  // A monochrome waveform image that follows the panel's appearance, with the given
  // accessibility description (also the first tool tip where the platform has one).
  virtual void setImage(const std::string& accessibilityDescription) = 0;
  // Shows or removes a small alert mark on the same image (a template image where the
  // platform has them, so it still follows the panel's appearance).
  virtual void setAlertMark(bool shown) = 0;
  // Shows, while `running`, that a sync run is under way: a syncing mark on the same image
  // (a template image where the platform has them), in the alert mark's place; a shown alert
  // mark comes back when the run ends. Nothing where the platform has no such image.
  virtual void setSyncing(bool running) { (void)running; }
  // The text shown when the pointer rests on the item; may hold line breaks.
  virtual void setToolTip(const std::string& text) = 0;
  // The item's menu, owned by the item from its creation and empty until filled.
  virtual Menu& menu() = 0;
  // Makes the filled menu the one that a click on the item opens. Called once, after the
  // menu's entries are added.
  virtual void attachMenu() = 0;
  // Opens the menu next to the item where this app draws it and returns true; returns false,
  // and does nothing, where the panel or the system draws the menu.
  virtual bool openMenu() = 0;
  // False when the icon is known not to be shown now: the panel that showed it has gone and
  // the item waits for a new one. True otherwise.
  virtual bool iconShown() = 0;
};

enum class AlertStyle { kWarning, kInformational };

// A single-line entry field that never shows its text in the clear. With a `maxLength`
// (in UTF-16 code units, as the toolkit counts; 0 for none) the field takes no more: when
// more was typed or pasted it empties itself, rather than keep a cut text, and shows
// `tooLongNote`.
struct MaskedField {
  std::string placeholder;
  int width = 360;  // points
  int height = 24;
  std::size_t maxLength = 0;
  std::string tooLongNote{};
};

// A modal alert. With no buttons the platform shows one "OK" button. The first button is
// the default (Return, where no other button has the keyboard focus); the button at
// `cancelButton` answers Escape and closing the window (without one, they answer -1). With
// a field, the field starts empty and has the focus, and the first button waits for text
// other than white space. A `copyableAddress` (written without any joiner) adds a "Copy
// Address" button that puts it on the clipboard and leaves the alert open; it answers
// nothing.
struct AlertSpec {
  std::string message;
  std::string informativeText;
  AlertStyle style = AlertStyle::kWarning;
  std::vector<std::string> buttons;
  std::optional<MaskedField> field;
  std::string copyableAddress{};
  int cancelButton = -1;  // index into `buttons`; -1: none
};

struct AlertResponse {
  // Index into AlertSpec::buttons (0 = the first, or the platform's OK when there are no
  // buttons); -1 for any other way of closing.
  int button = -1;
  std::string fieldText;  // the field's text when the alert closed; empty without a field
};

// A button of a desktop notification: its label, and what choosing it does (on the main
// thread, through the same paths as the menu's entries).
struct NotificationAction {
  std::string label;
  std::function<void()> invoke;
};

// A desktop notification. `body` may hold line breaks: the plain sentence first, details
// after. A `transient` one is a brief word that the desktop need not keep in its history.
struct NotificationSpec {
  std::string title;
  std::string body;
  std::vector<NotificationAction> actions;  // shown only where the service offers actions
  bool transient = false;
};

// Why the desktop's notification service shows none of the app's notifications.
enum class NotificationRefusal {
  kTurnedOff,   // the user declined them, or turned them off for the app
  kNotAllowed,  // the system refused them to this build (such as an unsigned one)
};

// A repeating timer; it stops when the handle is destroyed.
class Timer {
 public:
  virtual ~Timer() = default;
};

// The platform services. Every call is made on the main thread.
class UiLayer {
 public:
  virtual ~UiLayer() = default;
  // No dock/taskbar entry and no application menu of its own.
  virtual void becomeAccessory() = 0;
  virtual StatusItem& createStatusItem() = 0;
  // Blocks until the alert is dismissed. Other work of the main thread (completions, timer
  // ticks, menu choices that a panel sends) still runs meanwhile.
  virtual AlertResponse runModal(const AlertSpec& alert) = 0;
  // True while an alert of runModal is open, including while a nested one is.
  virtual bool modalOpen() const = 0;
  // Brings the open alert to the front; nothing when none is open.
  virtual void raiseModal() = 0;
  // Opens `url` in the default browser and returns at once. `failed` runs on the main
  // thread, before this returns or later, when it could not: an invalid address, no
  // browser, a refusal by the platform, or an opener that reported failure. It never runs
  // once the page has opened.
  virtual void openUrl(const std::string& url, std::function<void()> failed) = 0;
  // Shows a desktop notification and returns at once; nothing where the desktop has no
  // notification service (or the user turned it off for the app). A new one replaces the
  // app's previous one, so they never pile up. An action chosen later runs on the main
  // thread, for as long as the layer lives.
  virtual void notify(const NotificationSpec& notification) = 0;
  // Calls `refused` once, on the main thread, when the notification service has refused the
  // app's notifications (from then on notify() shows nothing), also for a refusal that came
  // before this call. Never where the service does not say so, as by default.
  virtual void watchNotificationRefusal(std::function<void(NotificationRefusal)> refused) {
    (void)refused;
  }
  // A localized short phrase for `epochSeconds` relative to the current time.
  virtual std::string relativePhrase(std::int64_t epochSeconds) = 0;
  // Calls `tick` on the main thread every `interval`, first one interval from now.
  virtual std::unique_ptr<Timer> startRepeatingTimer(std::chrono::seconds interval,
                                                     std::function<void()> tick) = 0;
  // Runs `work` off the main thread, then the completion that it returns on the main
  // thread (completions run in the order they are handed back). `work` captures values only
  // and must not touch the user interface.
  virtual void runInBackground(std::function<std::function<void()>()> work) = 0;
  // Ends the process now, without waiting for background work.
  virtual void terminate() = 0;
};

}  // namespace vantorel
