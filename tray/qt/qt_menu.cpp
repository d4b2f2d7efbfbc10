// The tray menu's entries, and key equivalents that work while the menu is open.
#include "tray/qt/qt_menu.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStringList>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTextDocument>
#include <algorithm>

namespace vantorel {

void TrayMenu::keyPressEvent(QKeyEvent* event) {
  const QKeySequence pressed(event->keyCombination());
  for (QAction* action : actions()) {
    if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
      // Close first, as a click on the entry does, so a dialog opened by the action is not
      // covered by the menu.
      hide();
      action->trigger();
      return;
    }
  }
  QMenu::keyPressEvent(event);
}

namespace {

constexpr const char* kInformationProperty = "vantorelInformation";
constexpr const char* kFullTitleProperty = "vantorelFullTitle";

// The style of the menu's own widget: the application's style, with disabled entries that
// the keys can land on.
class FocusableDisabledEntries : public QProxyStyle {
 public:
  // A proxy without a base would take the desktop's default style, not one that the
  // application chose; and it cannot share the application's own instance, which it would
  // then own.
  FocusableDisabledEntries() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// An information entry as assistive technology sees it: a focusable menu entry whose name is
// the whole text and which offers no action. Qt's own entry would be read by its shortened
// text, and as unavailable.
class InformationEntryAccessible : public QAccessibleInterface {
 public:
  InformationEntryAccessible(QAction* action, QMenu* menu) : action_(action), menu_(menu) {}
  bool isValid() const override { return action_ && menu_; }
  QObject* object() const override { return action_; }
  QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(menu_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !action_) return {};
    return action_->property(kFullTitleProperty).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect entry = menu_->actionGeometry(action_);
    return {menu_->mapToGlobal(entry.topLeft()), entry.size()};
  }
  QAccessible::Role role() const override { return QAccessible::MenuItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.readOnly = true;
    if (!isValid() || !menu_->isVisible()) {
      state.invisible = true;
    } else if (menu_->activeAction() == action_) {
      state.focused = true;
    }
    return state;
  }

 private:
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
};

QAccessibleInterface* informationEntryAccessible(const QString&, QObject* object) {
  auto* action = qobject_cast<QAction*>(object);
  if (!action || !action->property(kInformationProperty).toBool()) return nullptr;
  auto* menu = qobject_cast<QMenu*>(action->parent());
  return menu ? new InformationEntryAccessible(action, menu) : nullptr;
}
constexpr const char* kKeyEquivalentProperty = "vantorelKeyEquivalent";

}  // namespace

TrayMenu::TrayMenu() {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&informationEntryAccessible);
    return true;
  }();
  (void)factoryInstalled;
  // A widget does not own its style: the menu owns it as a child.
  auto* style = new FocusableDisabledEntries;
  style->setParent(this);
  setStyle(style);
}

void TrayMenu::markInformation(QAction& action) { action.setProperty(kInformationProperty, true); }

void TrayMenu::setFullTitle(QAction& action, const QString& title) {
  action.setProperty(kFullTitleProperty, title);
}

void TrayMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  if (!action) return;
  if (action->property(kInformationProperty).toBool()) {
    // Drawn as enabled text, highlighted like any entry while the keys are on it; the action
    // stays disabled, so choosing it does nothing.
    option->state |= QStyle::State_Enabled;
    option->palette.setCurrentColorGroup(QPalette::Active);
  } else if (!action->isEnabled() && action == activeAction()) {
    // Styles draw no highlight on a disabled entry, so the keys' place would not show: a
    // faint one, under text that stays disabled.
    QColor faint = option->palette.color(QPalette::Active, QPalette::Highlight);
    faint.setAlphaF(0.25f);
    const QColor text = option->palette.color(QPalette::Disabled, QPalette::Text);
    option->state |= QStyle::State_Enabled;
    option->palette.setCurrentColorGroup(QPalette::Active);
    option->palette.setColor(QPalette::Highlight, faint);
    option->palette.setColor(QPalette::HighlightedText, text);
  }
}

QKeySequence keyEquivalentSequence(char key) {
  if (key < 'a' || key > 'z') return {};
  return QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + (key - 'a'))));
}

namespace {

QString withoutMnemonics(QString title) {
  return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

QString plainTextToolTip(const QString& text, int columns) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '))) {
      if (!current.isEmpty() && current.size() + 1 + word.size() > columns) {
        lines.append(current);
        current.clear();
      }
      current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines.append(current);
  }
  // Pre-formatted: Qt then breaks nowhere else.
  return Qt::convertFromPlainText(lines.join(QLatin1Char('\n')), Qt::WhiteSpacePre);
}

int menuTitleWidthLimit(const QMenu& menu) {
  // A few dozen characters hold every fixed entry and the last-sync line whole, and the
  // start of any error: the menu then stays a narrow column, as desktop menus are, rather
  // than a strip across the screen for a server's long message (whose whole text is in the
  // tool tip and the alert). A share of the screen would not do: it grows with the screen.
  const int readable = QFontMetrics(menu.font()).averageCharWidth() * kMenuTitleColumns;
  // The frame, the check and icon column and the gap before a key equivalent: a generous
  // allowance, so that the menu never reaches the screen's edges.
  constexpr int kMenuChrome = 96;
  const QScreen* screen = menu.screen();
  const int available = screen ? screen->availableGeometry().width() - kMenuChrome : readable;
  return std::max(std::min(readable, available), 160);
}

void QtMenuItem::setTitle(const std::string& title) {
  const QString full = QString::fromStdString(title);
  const QFontMetrics metrics(menu_->font());
  const QString shown = metrics.elidedText(full, Qt::ElideRight, menuTitleWidthLimit(*menu_));
  TrayMenu::setFullTitle(*action_, full);
  action_->setText(withoutMnemonics(shown));
  action_->setToolTip(shown == full ? QString() : plainTextToolTip(full));
}

void QtMenuItem::setEnabled(bool enabled) { action_->setEnabled(enabled); }

QtMenu::QtMenu() { menu_.setToolTipsVisible(true); }

MenuItem& QtMenu::addItem(MenuItemSpec spec) {
  // Owned by the menu. Marked before it is added: assistive technology may ask for the
  // entry's interface as soon as it is in the menu, and keeps the first one it gets.
  auto* action = new QAction(&menu_);
  action->setShortcut(keyEquivalentSequence(spec.keyEquivalent));
  action->setProperty(kKeyEquivalentProperty, action->shortcut());
  action->setEnabled(spec.enabled);
  if (spec.action) {
    QObject::connect(action, &QAction::triggered, std::move(spec.action));
  } else {
    TrayMenu::markInformation(*action);
  }
  menu_.addAction(action);
  items_.push_back(std::make_unique<QtMenuItem>(action, &menu_));
  items_.back()->setTitle(spec.title);
  return *items_.back();
}

void QtMenu::addSeparator() { menu_.addSeparator(); }

void QtMenu::setAboutToShow(std::function<void()> handler) {
  // QMenu emits aboutToShow before it shows itself, and also when a panel that draws it
  // reports (over D-Bus) that it is about to show it.
  QObject::connect(&menu_, &QMenu::aboutToShow, std::move(handler));
}

void QtMenu::dropKeyEquivalents() {
  for (QAction* action : menu_.actions()) action->setShortcut(QKeySequence());
}

void QtMenu::restoreKeyEquivalents() {
  for (QAction* action : menu_.actions()) {
    action->setShortcut(action->property(kKeyEquivalentProperty).value<QKeySequence>());
  }
}

}  // namespace vantorel
