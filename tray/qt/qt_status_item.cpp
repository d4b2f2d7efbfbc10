// The tray icon: its images, menu, tool tip, and where the menu opens beside it.
#include "tray/qt/qt_status_item.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vantorel {

QIcon trayIconImage(TrayMark mark, bool mask) {
  static constexpr const char* kMarkSuffix[] = {"", "-alert", "-syncing"};
  const QString variant = QString(mask ? "mask" : "tray") + kMarkSuffix[static_cast<int>(mark)];
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) {
    // QIcon picks up the "@2x" file beside each one by itself on a high-density screen.
    icon.addFile(QStringLiteral(":/vantorel/icons/%1-%2.png").arg(variant).arg(size),
                 QSize(size, size));
  }
  icon.setIsMask(mask);
  return icon;
}

namespace {

enum class Edge { kTop, kBottom, kLeft, kRight };

// The screen edge that the icon's panel is on. A panel that reserves its strip (the work area
// leaves it out) names its edge by that. Otherwise the edge nearest to the icon's centre
// wins, a horizontal panel on a tie: an icon in a corner is as near to two edges, and its
// rounded logical geometry at a scale factor of 2 may reach a pixel farther one way than the
// other, so the nearest side of the icon's rectangle would pick the wrong one.
Edge panelEdge(const QRect& icon, const QRect& screen, const QRect& available) {
  if (icon.bottom() < available.top()) return Edge::kTop;
  if (icon.top() > available.bottom()) return Edge::kBottom;
  if (icon.right() < available.left()) return Edge::kLeft;
  if (icon.left() > available.right()) return Edge::kRight;
  // Doubled, so that a centre between two pixels stays exact.
  const int x = icon.left() + icon.right(), y = icon.top() + icon.bottom();
  const int toTop = y - 2 * screen.top(), toBottom = 2 * screen.bottom() - y;
  const int toLeft = x - 2 * screen.left(), toRight = 2 * screen.right() - x;
  const int vertical = std::min(toTop, toBottom), horizontal = std::min(toLeft, toRight);
  if (vertical <= horizontal) return toTop <= toBottom ? Edge::kTop : Edge::kBottom;
  return toLeft <= toRight ? Edge::kLeft : Edge::kRight;
}

}  // namespace

QPoint menuPositionBeside(const QRect& icon, const QSize& menu, const QRect& screen,
                          const QRect& available) {
  // Kept inside the work area, so the menu covers no panel that reserves its strip (this
  // one or another), and on the screen where the work area is unknown.
  const QRect room = available.isValid() ? available : screen;
  QPoint at;
  switch (panelEdge(icon, screen, room)) {
    case Edge::kTop:
      at = {icon.left(), icon.bottom() + 1};
      break;
    case Edge::kBottom:
      at = {icon.left(), icon.top() - menu.height()};
      break;
    case Edge::kLeft:
      at = {icon.right() + 1, icon.top()};
      break;
    case Edge::kRight:
      at = {icon.left() - menu.width(), icon.top()};
      break;
  }
  const int maxX = std::max(room.left(), room.right() + 1 - menu.width());
  const int maxY = std::max(room.top(), room.bottom() + 1 - menu.height());
  return {std::clamp(at.x(), room.left(), maxX), std::clamp(at.y(), room.top(), maxY)};
}

QRect iconAreaAtPointer(QPoint pointer, const QRect& screen, const QRect& available) {
  if (pointer.y() < available.top()) {
    return {pointer.x(), screen.top(), 1, available.top() - screen.top()};
  }
  if (pointer.y() > available.bottom()) {
    return {pointer.x(), available.bottom() + 1, 1, screen.bottom() - available.bottom()};
  }
  if (pointer.x() < available.left()) {
    return {screen.left(), pointer.y(), available.left() - screen.left(), 1};
  }
  if (pointer.x() > available.right()) {
    return {available.right() + 1, pointer.y(), screen.right() - available.right(), 1};
  }
  constexpr int kHalfIcon = 16;  // panels are mostly 24 to 32 pixels high
  return {pointer - QPoint(kHalfIcon, kHalfIcon), QSize(2 * kHalfIcon, 2 * kHalfIcon)};
}

QtStatusItem::QtStatusItem() {
  // Connected before the delegate's own handler, which sets the tool tip as the menu opens.
  QObject::connect(&menu_.menu(), &QMenu::aboutToShow, [this] {
    menuOpen_ = true;
    menuOpenLimit_.start();
  });
  // A panel reports the close of its menu as the "closed" event, which Qt passes on here.
  QObject::connect(&menu_.menu(), &QMenu::aboutToHide, [this] { menuClosed(); });
  menuOpenLimit_.setSingleShot(true);
  menuOpenLimit_.setInterval(kMenuOpenLimit);
  QObject::connect(&menuOpenLimit_, &QTimer::timeout, [this] { menuClosed(); });

  // A plain click opens the menu; so does the context click where the app draws the menu (Qt
  // would open it at the pointer, over the panel and the icon). Where the panel draws it, the
  // context click is the panel's own.
  if (systemDrawsTrayMenu()) return;
  QObject::connect(&tray_, &QSystemTrayIcon::activated, [this](auto reason) {
    if (!menuAttached_) return;
    if (!panelDrawsMenu_) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) popUpMenu();
    } else if (reason == QSystemTrayIcon::Trigger) {
      popUpOwnCopy();
    }
  });
  // The copy that the app draws shows its key equivalents only while it is open.
  QObject::connect(&menu_.menu(), &QMenu::aboutToHide, [this] {
    if (panelDrawsMenu_) menu_.dropKeyEquivalents();
  });
}

void QtStatusItem::setImage(const std::string& accessibilityDescription) {
  applyImage();
  toolTip_ = accessibilityDescription;
  applyToolTip();
  tray_.show();
  // At once: Qt has just asked the watcher to list the item, and the panel reads the item's
  // properties as soon as it is listed.
  menuOnly_.install();
  // The item that hosts read exists from here on.
  registration_.setAccessibleDescription(QString::fromStdString(toolTip_));
}

void QtStatusItem::setAlertMark(bool shown) {
  alertMark_ = shown;
  applyImage();
}

void QtStatusItem::setSyncing(bool running) {
  syncing_ = running;
  applyImage();
}

void QtStatusItem::applyImage() {
  // A run under way is what the icon says first: its outcome sets the alert mark anew.
  const TrayMark mark =
      syncing_ ? TrayMark::kSyncing : (alertMark_ ? TrayMark::kAlert : TrayMark::kNone);
  // Each new icon is sent to the panel again, so only a change is passed on.
  if (shownMark_ == mark) return;
  shownMark_ = mark;
  tray_.setIcon(trayIconImage(mark));
  menuOnly_.iconChanged();
}

void QtStatusItem::setToolTip(const std::string& text) {
  toolTip_ = text;
  applyToolTip();
}

void QtStatusItem::menuClosed() {
  menuOpen_ = false;
  menuOpenLimit_.stop();
  applyToolTip();
}

void QtStatusItem::applyToolTip() {
  // A panel shows a new tool tip at once, over its open menu: it waits for the menu to close.
  if (menuOpen_) return;
  QString text = QString::fromStdString(toolTip_);
  // Qt draws the XEmbed tool tip itself; a panel draws its own from plain text. Which of the
  // two it is shows once the menu is set.
  if (menuAttached_ && !panelDrawsMenu_ && !systemDrawsTrayMenu()) text = plainTextToolTip(text);
  // Before the tool tip, whose change makes hosts read both again.
  registration_.setAccessibleDescription(QString::fromStdString(toolTip_));
  // The minute's refresh mostly sets the same text; the panel would fetch and show it again.
  if (text == tray_.toolTip()) return;
  tray_.setToolTip(text);
  menuOnly_.toolTipChanged();
}

void QtStatusItem::attachMenu() {
  menuAttached_ = true;
  tray_.setContextMenu(&menu_.menu());
  menuOnly_.menuChanged();
  if (systemDrawsTrayMenu()) return;
  // With a StatusNotifier host, Qt exports the menu over D-Bus (it gets a platform menu) and
  // the panel draws it; with an XEmbed tray it stays the app's own QMenu.
  panelDrawsMenu_ = menu_.menu().platformMenu() != nullptr;
  if (panelDrawsMenu_) {
    // The panel handles the keys of its menu and never passes them on: a shown Ctrl+S would
    // do nothing there.
    menu_.dropKeyEquivalents();
  } else {
    tray_.setContextMenu(nullptr);  // the activation handler opens it beside the icon
  }
  applyToolTip();
}

bool QtStatusItem::openMenu() {
  // The macOS menu bar opens it; an app cannot.
  if (!menuAttached_ || panelDrawsMenu_ || systemDrawsTrayMenu()) return false;
  popUpMenu();
  return true;
}

void QtStatusItem::popUpOwnCopy() {
  // A Wayland compositor opens a menu only as the child of a surface that got the click, and
  // the panel's icon got it: without one, Qt would open a window of its own that fills the
  // screen. The panel opens its menu for the icon itself.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
  // Key equivalents work in the app's own copy; they go again as it closes, before the panel
  // can draw the menu.
  menu_.restoreKeyEquivalents();
  popUpMenu();
}

void QtStatusItem::popUpMenu() {
  TrayMenu& menu = menu_.menu();
  const QPoint pointer = QCursor::pos();
  QRect icon = tray_.geometry();  // empty where the panel draws the icon
  QScreen* screen = QGuiApplication::screenAt(icon.isValid() ? icon.center() : pointer);
  if (!screen) {
    menu.popup(pointer);
    return;
  }
  if (!icon.isValid()) {
    icon = iconAreaAtPointer(pointer, screen->geometry(), screen->availableGeometry());
  }
  menu.ensurePolished();
  menu.popup(
      menuPositionBeside(icon, menu.sizeHint(), screen->geometry(), screen->availableGeometry()));
}

}  // namespace vantorel
