// The Qt backend on the offscreen platform: menu keys, the alert dialog, queues, icon, wait.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "config/config.h"
#include "tests/support/fake_ui.h"
#include "tests/support/temp_dir.h"
#include "tray/app_delegate.h"
#include "tray/qt/alert_dialog.h"
#include "tray/qt/qt_menu.h"
#include "tray/qt/qt_status_item.h"
#include "tray/qt/qt_ui.h"
#include "tray/qt/tray_wait.h"
#include "tray/qt/wake_timer.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

// Exercises the Qt backend with real widgets: menus, alert dialogs, the status item and QtUi are
// built directly, given synthetic keys, clicks and clipboard contents, and then read back through
// Qt's own properties, screenshots and accessibility tree. Placement, tool tip and icon functions
// are checked through tables of inputs and expected values. A dialog or menu is shown and exposed
// before it gets keys that depend on focus or is photographed. The application's style and the
// clipboard are shared by the whole process, so a test that changes the style puts it back and one
// that reads the clipboard sets it first. One test joins the real dialog to an AppDelegate on the
// fake layer.
TEST(QtMenuKeys, KeyEquivalentsFireWhileTheMenuIsOpen) {
  QtMenu menu;
  int synced = 0, dashboard = 0, quit = 0, plain = 0;
  menu.addItem({"Sync Now", [&] { ++synced; }, 's'});
  MenuItem& dash = menu.addItem({"Open Dashboard", [&] { ++dashboard; }, 'd'});
  menu.addItem({"Connect AI", [&] { ++plain; }});
  menu.addItem({"Quit Vantorel Helper", [&] { ++quit; }, 'q'});
  // Disabled before the menu opens, to show that a key equivalent respects the entry's state just
  // as a click does.
  dash.setEnabled(false);

  // popup() returns at once, unlike exec(), so the test can send keys while the menu is open.
  menu.menu().popup(QPoint(10, 10));
  ASSERT_TRUE(menu.menu().isVisible());
  QTest::keyClick(&menu.menu(), Qt::Key_D, Qt::ControlModifier);  // disabled: nothing
  QTest::keyClick(&menu.menu(), Qt::Key_S);                       // no modifier: nothing
  // Checks both refusals together: Ctrl+D on a disabled entry, and S without Ctrl.
  EXPECT_EQ(dashboard + synced, 0);
  EXPECT_TRUE(menu.menu().isVisible());
  QTest::keyClick(&menu.menu(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(synced, 1);
  EXPECT_FALSE(menu.menu().isVisible());  // closed, as a click on the entry closes it

  // The menu closed after the first key, so it has to be opened again for the second one.
  menu.menu().popup(QPoint(10, 10));
  QTest::keyClick(&menu.menu(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(plain, 0);
}

TEST(QtMenuItems, TitlesShowAsTheyAreAndShortcutsUseCtrl) {
  QtMenu menu;
  MenuItem& line = menu.addItem({"Starting\u2026", {}, 0, false});
  menu.addSeparator();
  menu.addItem({"Sync Now", [] {}, 's'});
  // An ampersand marks a mnemonic in a QAction's text, so a literal one has to be doubled: "R&D"
  // becomes "R&&D". The angle brackets stay as they are, since menu text is not read as markup.
  line.setTitle("Sync failed: HTTP 500. R&D <b>down</b>");
  const auto actions = menu.menu().actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Sync failed: HTTP 500. R&&D <b>down</b>");
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_TRUE(actions[0]->shortcut().isEmpty());
}

TEST(QtMenuItems, LongTitlesAreShortenedToAReadableWidthWithTheWholeTextAsToolTip) {
  QtMenu menu;
  MenuItem& line = menu.addItem({"Starting\u2026", {}, 0, false});
  menu.addItem({"Quit Vantorel Helper", [] {}, 'q'});
  QAction* action = menu.menu().actions().at(0);
  const QFontMetrics metrics(menu.menu().font());
  // The limit is a number of average characters in the menu's own font, so it follows the font
  // size and not the screen.
  const int limit = menuTitleWidthLimit(menu.menu());
  EXPECT_EQ(limit, metrics.averageCharWidth() * kMenuTitleColumns) << "not the screen's width";
  // A precondition of the test: on a screen too small for this, "shortened" would not show that
  // the column limit did it.
  ASSERT_LT(limit, menu.menu().screen()->availableGeometry().width() / 2);

  // The flag says whether the title fits the limit. The long cases carry markup and a server
  // address, which the tool tip has to give back unchanged.
  const struct {
    std::string title;
    bool whole;
  } cases[] = {
      {"Last sync 59 min. ago \u00b7 +14 days", true},
      {"Configure Sync Token\u2026", true},
      {"Sync failed: Server returned HTTP 500.", true},
      {"Sync failed: Server returned HTTP 502. <html>" + std::string(400, 'w'), false},
      {"Sync failed: Could not reach the server at https://ingest.vantorel.example: Failed to "
       "connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
       false},
  };
  for (const auto& c : cases) {
    const QString full = QString::fromStdString(c.title);
    line.setTitle(c.title);
    const QString shown = action->text();
    EXPECT_LE(metrics.horizontalAdvance(shown), limit) << c.title;
    if (c.whole) {
      EXPECT_EQ(shown, full);
      // QAction answers its text where no tool tip of its own is set.
      EXPECT_EQ(action->toolTip(), shown) << "no extra tool tip for a title shown whole";
      continue;
    }
    // Shortened at the end, so the start, which says what happened, stays readable.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Sync failed: ")) << shown.toStdString();
    // Escaped, so the tool tip shows the text and not markup.
    QTextDocument tip;
    tip.setHtml(action->toolTip());
    // The tool tip may use no-break spaces and line breaks of its own; both are turned back into
    // plain spaces before the text is compared with the full title.
    EXPECT_EQ(tip.toPlainText().replace(QChar(0xa0), ' ').replace('\n', ' '), full);
    // The menu as a whole stays a column, not a strip across the screen.
    EXPECT_LE(menu.menu().sizeHint().width(), limit + 96) << c.title;
  }
  EXPECT_TRUE(menu.menu().toolTipsVisible());
}

// The WCAG contrast ratio of two colours: (lighter + 0.05) / (darker + 0.05) of their
// relative luminance.
double contrast(QColor a, QColor b) {
  // Channels run from 0 to 1. The sRGB encoding is undone first, because the weights for red,
  // green and blue apply to linear light.
  const auto luminance = [](QColor c) {
    const auto linear = [](double v) {
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Taking the maximum and the minimum makes the order of the arguments irrelevant. Equal colours
  // give 1; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of an entry's text in a screenshot: the most common colour in its area is the
// background, the colour farthest from it the text.
double textContrast(const QImage& shot, const QRect& entry) {
  // The bounds are inclusive, since a QRect's bottom() and right() name its last row and column.
  // The area must not be empty, or there would be no most common colour to take below.
  std::map<QRgb, int> counts;
  for (int y = entry.top(); y <= entry.bottom(); ++y) {
    for (int x = entry.left(); x <= entry.right(); ++x) ++counts[shot.pixel(x, y)];
  }
  const QColor background = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                              return a.second < b.second;
                            })->first;
  // Smoothed glyph edges lie between text and background and so have less contrast; the maximum
  // picks the solid part of the letters. An area of one colour gives 1.
  double best = 1;
  for (const auto& [rgb, count] : counts) best = std::max(best, contrast(QColor(rgb), background));
  return best;
}

TEST(QtMenuItems, InformationEntriesStayInertButReadable) {
  QtMenu menu;
  menu.addItem({"Vantorel Helper", {}, 0, false});
  menu.addItem({"Sync failed: Server returned HTTP 500. boom", {}, 0, false});
  MenuItem& sync = menu.addItem({"Sync Now", [] {}, 's'});
  // Disabled like the two entries above, but it has an action. That is the difference under test:
  // entries without one are information and keep readable text, while a command turns grey.
  sync.setEnabled(false);  // as during a run
  menu.menu().popup(QPoint(10, 10));
  // The window must be on screen before it is photographed, or the image could be taken before the
  // style has drawn it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.menu()));
  const QImage shot = menu.menu().grab().toImage();
  const auto actions = menu.menu().actions();
  const double name = textContrast(shot, menu.menu().actionGeometry(actions[0]));
  const double status = textContrast(shot, menu.menu().actionGeometry(actions[1]));
  const double running = textContrast(shot, menu.menu().actionGeometry(actions[2]));
  RecordProperty("status_line_contrast", std::to_string(status));
  // 4.5 is the WCAG minimum for text of normal size. The greyed command has to stay below it, so
  // one threshold separates the two looks.
  EXPECT_GE(status, 4.5) << "readable text";
  EXPECT_GE(name, 4.5);
  EXPECT_LT(running, 4.5) << "a disabled command still looks disabled: " << running;
  for (QAction* info : {actions[0], actions[1]}) {
    EXPECT_FALSE(info->isEnabled()) << "inert: it never acts";
  }
  // Aimed at the middle of the entry itself, so the click cannot miss it and pass for that reason.
  QTest::mouseClick(&menu.menu(), Qt::LeftButton, {},
                    menu.menu().actionGeometry(actions[1]).center());
  EXPECT_TRUE(menu.menu().isVisible()) << "a click on the status line does nothing";
  menu.menu().hide();
}

// The tray menu's entries as the delegate builds them, with counters for the commands.
struct TrayMenuEntries {
  // The resulting positions are 0 name, 1 status, 2 separator, 3 "Sync Now", 4 "Open Dashboard", 5
  // "Connect AI", 6 separator, 7 "Quit"; the tests index actions by them. The callbacks capture
  // this, so the object has to stay where it is for as long as entries can be triggered.
  explicit TrayMenuEntries(QtMenu& menu)
      : name(menu.addItem({"Vantorel Helper", {}, 0, false})),
        status(menu.addItem({"Starting\u2026", {}, 0, false})) {
    menu.addSeparator();
    sync = &menu.addItem({"Sync Now", [this] { ++synced; }, 's'});
    menu.addItem({"Open Dashboard", [this] { ++others; }, 'd'});
    menu.addItem({"Connect AI", [this] { ++others; }});
    menu.addSeparator();
    menu.addItem({"Quit Vantorel Helper", [this] { ++others; }, 'q'});
  }
  // Members are initialised in the order of their declaration, and each initialiser adds an entry
  // to the menu. Swapping name and status here would swap them in the menu too.
  MenuItem& name;
  MenuItem& status;
  // A pointer and not a reference, because the entry can be added only after the separator, in the
  // constructor's body.
  MenuItem* sync = nullptr;
  int synced = 0;
  int others = 0;
};

// The entries that the Down key visits from the menu's opening, once round.
std::string downKeyOrder(TrayMenu& menu) {
  QStringList visited;
  // Seven presses for six entries that can be reached: the last one shows that the keys wrap round
  // to the first. Separators are passed over, and "(none)" makes a press without a target visible
  // in the comparison.
  for (int i = 0; i < 7; ++i) {
    QTest::keyClick(&menu, Qt::Key_Down);
    visited.append(menu.activeAction() ? menu.activeAction()->text() : QString("(none)"));
  }
  return visited.join(" | ").toStdString();
}

TEST(QtMenuKeys, ArrowKeysVisitEveryEntryInTheSameOrderWhileSyncNowIsDisabled) {
  const QString appStyle = QApplication::style()->name();  // restored at the end
  // The disabled name, status line and "Sync Now" are all part of the order. Were they skipped,
  // the same number of presses would land on another entry during a run than before it.
  const std::string order =
      "Vantorel Helper | Starting\u2026 | Sync Now | Open Dashboard | Connect AI | Quit "
      "Vantorel Helper | Vantorel Helper";
  // The default style here, and every other one that Qt offers.
  for (const QString& styleName : QStyleFactory::keys()) {
    // Set before the menu is made, so that the menu's own style is built on this one.
    QApplication::setStyle(QStyleFactory::create(styleName));
    QtMenu menu;
    TrayMenuEntries entries(menu);
    TrayMenu& m = menu.menu();
    // The menu wraps the application's style in a proxy, and it is this wrapped style that has to
    // be the one chosen for the pass.
    const auto* proxy = qobject_cast<QProxyStyle*>(m.style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name().toLower(), styleName.toLower()) << "the app's style";
    // The same expected order for both states is the point: the place of an entry under the keys
    // must not depend on a run.
    for (bool running : {false, true}) {
      entries.sync->setEnabled(!running);
      m.popup(QPoint(10, 10));
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
      EXPECT_EQ(downKeyOrder(m), order) << styleName.toStdString() << " running " << running;
      m.hide();
    }

    // On the disabled "Sync Now": shown where the keys are, drawn disabled, and Return does
    // nothing; nor does Return on the status line.
    m.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    // Index 3, counting the separator after the status line.
    QAction* sync = m.actions().at(3);
    const QRect area = m.actionGeometry(sync);
    // Taken before any key, for comparison: the focused picture has to differ, or a keyboard user
    // could not see where the keys are.
    const QImage idle = m.grab(area).toImage();
    // Name, status line, "Sync Now": the third press lands on the disabled entry.
    for (int i = 0; i < 3; ++i) QTest::keyClick(&m, Qt::Key_Down);
    ASSERT_EQ(m.activeAction(), sync);
    const QImage focused = m.grab(area).toImage();
    EXPECT_NE(focused, idle) << styleName.toStdString() << ": the keys' place shows";
    // The picture covers the entry alone, so its own rectangle is the area to measure. Highlighted
    // or not, the text has to keep the look of a disabled command.
    EXPECT_LT(textContrast(focused, focused.rect()), 4.5) << styleName.toStdString();
    QTest::keyClick(&m, Qt::Key_Return);
    // One step up passes the separator and reaches the status line, the second place where Return
    // must do nothing.
    QTest::keyClick(&m, Qt::Key_Up);
    ASSERT_EQ(m.activeAction(), m.actions().at(1));
    QTest::keyClick(&m, Qt::Key_Return);
    EXPECT_TRUE(m.isVisible()) << styleName.toStdString();
    EXPECT_EQ(entries.synced + entries.others, 0);
    // Enabled again, Return on it syncs.
    entries.sync->setEnabled(true);
    // Down again from the status line. The menu has stayed open all along, so enabling the entry
    // takes effect without another opening.
    QTest::keyClick(&m, Qt::Key_Down);
    QTest::keyClick(&m, Qt::Key_Return);
    EXPECT_EQ(entries.synced, 1) << styleName.toStdString();
    EXPECT_FALSE(m.isVisible());
  }
  // The style belongs to the whole process; without this, later tests would run in the last style
  // of the loop.
  QApplication::setStyle(QStyleFactory::create(appStyle));
}

TEST(QtMenuAccessibility, TheStatusLineIsAFocusableEntryReadWithItsWholeText) {
  QtMenu menu;
  TrayMenuEntries entries(menu);
  // Over 300 characters, so the title is certain to be cut on screen. The next assertion confirms
  // it, since otherwise reading the whole text would prove nothing.
  const std::string full = "Sync failed: Server returned HTTP 502. " + std::string(300, 'w');
  entries.status.setTitle(full);
  TrayMenu& m = menu.menu();
  ASSERT_TRUE(m.actions().at(1)->text().endsWith(QChar(0x2026))) << "shortened on screen";
  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&m);
  ASSERT_NE(tree, nullptr);
  // Separators count as children too, so an index into the menu's actions is also an index into
  // the accessible tree.
  ASSERT_EQ(tree->childCount(), m.actions().size());
  QAccessibleInterface* status = tree->child(1);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(QAccessible::Name).toStdString(), full);
  EXPECT_EQ(status->role(), QAccessible::MenuItem);
  // Parent and child have to agree in both directions, as a screen reader may walk the tree either
  // way.
  EXPECT_EQ(status->parent(), tree);
  EXPECT_EQ(tree->indexOfChild(status), 1);
  EXPECT_EQ(tree->child(0)->text(QAccessible::Name), "Vantorel Helper");
  // The QAction is disabled, yet the accessible state must not say so: a reader would announce the
  // status as unavailable. The missing action interface tells it that the entry cannot be pressed.
  EXPECT_FALSE(status->state().disabled) << "read as information, not as unavailable";
  EXPECT_EQ(status->actionInterface(), nullptr) << "nothing to press";

  m.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
  EXPECT_FALSE(status->state().focused);
  // Two presses: the first reaches the name, the second the status line.
  QTest::keyClick(&m, Qt::Key_Down);
  QTest::keyClick(&m, Qt::Key_Down);
  EXPECT_TRUE(status->state().focused);
  EXPECT_TRUE(status->state().focusable);
  // The accessible rectangle is in screen coordinates, so the action's geometry inside the menu
  // has to be mapped before the two are compared.
  EXPECT_EQ(status->rect(), QRect(m.mapToGlobal(m.actionGeometry(m.actions().at(1)).topLeft()),
                                  m.actionGeometry(m.actions().at(1)).size()));
  // A new title is read at once.
  entries.status.setTitle("Syncing\u2026");
  EXPECT_EQ(status->text(QAccessible::Name), "Syncing\u2026");
  // Commands keep Qt's own reading: "Sync Now", disabled during a run.
  entries.sync->setEnabled(false);
  // An entry with an action keeps the ordinary reading, in which disabled does mean unavailable.
  QAccessibleInterface* sync = tree->child(3);
  EXPECT_EQ(sync->text(QAccessible::Name), "Sync Now");
  EXPECT_TRUE(sync->state().disabled);
  m.hide();
}

TEST(QtMenu, AboutToShowRunsBeforeEachOpeningAndKeysCanBeDropped) {
  QtMenu menu;
  int synced = 0;
  MenuItem& line = menu.addItem({"Starting\u2026", {}, 0, false});
  menu.addItem({"Sync Now", [&] { ++synced; }, 's'});
  int openings = 0;
  // The hook changes a title, so the check below proves that it runs early enough for the new text
  // to appear in that same opening.
  menu.setAboutToShow([&] {
    ++openings;
    line.setTitle("opened " + std::to_string(openings));
  });
  menu.menu().popup(QPoint(10, 10));
  EXPECT_EQ(openings, 1);
  EXPECT_EQ(menu.menu().actions().at(0)->text(), "opened 1");
  // Hidden first, since the hook has to run once for each opening and not once for the menu's
  // life.
  menu.menu().hide();
  menu.menu().popup(QPoint(10, 10));
  EXPECT_EQ(openings, 2);

  // The menu is still open from above, so the key goes to a visible menu and fails only because
  // its shortcut is gone.
  menu.dropKeyEquivalents();
  for (QAction* action : menu.menu().actions()) EXPECT_TRUE(action->shortcut().isEmpty());
  QTest::keyClick(&menu.menu(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(synced, 0);
}

TEST(QtMenuPlacement, OpensAwayFromThePanelBesideTheIconAndStaysInTheWorkArea) {
  const QRect screen(0, 0, 1280, 800);
  const QSize menu(300, 320);
  // How the results come about: the menu starts at the icon's far side from the panel, then moves
  // back into the work area. Top right corner: y is 0 + 24 = 24, and x = 1250 would reach 1550, so
  // it becomes 1280 - 300 = 980. At the bottom, y is 776 - 320 = 456. On the right edge, x is 1256
  // - 300 = 956.
  const struct {
    const char* panel;
    QRect icon;
    QRect available;  // the work area: the screen less the strips that panels reserve
    QPoint expected;
  } cases[] = {
      {"top, right corner", {1250, 0, 24, 24}, screen, {980, 24}},
      {"top, middle", {600, 0, 24, 24}, screen, {600, 24}},
      {"bottom, left", {40, 776, 24, 24}, screen, {40, 456}},
      {"bottom, right corner", {1256, 776, 24, 24}, screen, {980, 456}},
      {"left edge", {0, 300, 24, 24}, screen, {24, 300}},
      {"left edge, near the bottom", {0, 700, 24, 24}, screen, {24, 480}},
      {"right edge", {1256, 100, 24, 24}, screen, {956, 100}},
      // An icon in the corner lies as near to the right edge as to the top; at a scale factor
      // of 2 its rounded logical geometry even touches the right edge and not the top.
      {"top, corner, rounded at scale 2", {1236, 1, 44, 22}, screen, {980, 23}},
      {"top, corner, a tie", {1256, 0, 24, 24}, screen, {980, 24}},
      // A panel that reserves its strip names its edge, also from a corner.
      {"right, reserved, top corner", {1256, 0, 24, 24}, {0, 0, 1256, 800}, {956, 0}},
      {"top, reserved, 30 px", {1250, 3, 24, 24}, {0, 30, 1280, 770}, {980, 30}},
      // Another panel's strip at the bottom is not covered either.
      {"left, near a reserved bottom panel", {0, 600, 24, 24}, {0, 0, 1280, 760}, {24, 440}},
  };
  for (const auto& c : cases) {
    // Besides the exact point, two rules are checked for each row: the menu does not cover the
    // icon, and it lies wholly inside the work area.
    const QPoint at = menuPositionBeside(c.icon, menu, screen, c.available);
    EXPECT_EQ(at, c.expected) << c.panel << ": " << at.x() << "," << at.y();
    const QRect placed(at, menu);
    EXPECT_FALSE(placed.intersects(c.icon)) << c.panel << ": the menu leaves the icon free";
    EXPECT_TRUE(c.available.contains(placed)) << c.panel;
  }
  // A second screen to the right of the first.
  const QRect second(1280, 0, 1280, 800);
  // The right edge is 1280 + 1280 = 2560, so x becomes 2560 - 300 = 2260. Working from the width
  // alone would put the menu on the first screen.
  EXPECT_EQ(menuPositionBeside({2536, 0, 24, 24}, menu, second, second), QPoint(2260, 24));
  // At a scale factor of 2 everything is in logical pixels: trayer's 24-pixel strip on a
  // 1024-pixel-wide screen, as Qt reports it.
  EXPECT_EQ(menuPositionBeside({490, 1, 22, 11}, {250, 180}, {0, 0, 512, 384}, {0, 0, 512, 384}),
            QPoint(262, 12));
  // An unknown work area stands for the whole screen.
  EXPECT_EQ(menuPositionBeside({40, 776, 24, 24}, menu, screen, QRect()), QPoint(40, 456));
}

TEST(QtMenuPlacement, WithoutAnIconGeometryThePanelStripAtThePointerStandsIn) {
  const QRect screen(0, 0, 1280, 800);
  const struct {
    const char* panel;
    QPoint pointer;
    QRect available;
    QRect expected;
  } cases[] = {
      {"top, 28 px", {1150, 12}, {0, 28, 1280, 772}, {1150, 0, 1, 28}},
      {"bottom, 40 px", {300, 780}, {0, 0, 1280, 760}, {300, 760, 1, 40}},
      {"left, 48 px", {20, 400}, {48, 0, 1232, 800}, {0, 400, 48, 1}},
      {"right, 30 px", {1270, 90}, {0, 0, 1250, 800}, {1250, 90, 30, 1}},
      {"no work area known", {1150, 12}, {0, 0, 1280, 800}, {1134, -4, 32, 32}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iconAreaAtPointer(c.pointer, screen, c.available), c.expected) << c.panel;
  }
  // So the menu opens below a top panel's strip, not over it, also at a scale factor of 2
  // (logical pixels: a 28-pixel strip is 14 high).
  const QRect strip = iconAreaAtPointer({1150, 12}, screen, {0, 28, 1280, 772});
  // The strip ends at y = 28, where the menu begins; x = 1150 is moved back to 1280 - 300 = 980.
  EXPECT_EQ(menuPositionBeside(strip, {300, 320}, screen, {0, 28, 1280, 772}), QPoint(980, 28));
  const QRect half(0, 0, 640, 400), halfAvailable(0, 14, 640, 386);
  const QRect halfStrip = iconAreaAtPointer({630, 6}, half, halfAvailable);
  EXPECT_EQ(halfStrip, QRect(630, 0, 1, 14));
  // The same at half size: the menu begins at y = 14, and x is 640 - 250 = 390.
  EXPECT_EQ(menuPositionBeside(halfStrip, {250, 180}, half, halfAvailable), QPoint(390, 14));
}

TEST(QtStatusItem, AnAppDrawnMenuOpensOnRequestAndItsToolTipIsEscaped) {
  QtStatusItem item;
  int openings = 0;
  // The entry and the hook are in place before attachMenu(), so both belong to the menu that
  // openMenu() shows.
  item.menu().addItem({"Sync Now", [] {}, 's'});
  item.menu().setAboutToShow([&] { ++openings; });
  item.attachMenu();
  EXPECT_FALSE(item.panelDrawsMenu());  // offscreen: no StatusNotifier host exports it
  EXPECT_FALSE(item.qtMenu().menu().actions().at(0)->shortcut().isEmpty())
      << "the app's own menu keeps Ctrl+S, which works there";
  // True means that the app could open the menu itself. The return value matters to the caller,
  // which has to say in another way that the app is running when a panel draws the menu.
  EXPECT_TRUE(item.openMenu());
  EXPECT_EQ(openings, 1);
  EXPECT_TRUE(item.qtMenu().menu().isVisible());
  item.qtMenu().menu().hide();

  item.setToolTip("Vantorel Helper\nSync failed: <b>down</b>");
  QTextDocument shown;
  // Read the way Qt reads a tool tip, as rich text: an unescaped <b> would vanish here and leave
  // only the word between the tags.
  shown.setHtml(item.trayIcon().toolTip());
  EXPECT_EQ(shown.toPlainText().replace(QChar(0xa0), ' ').toStdString(),
            "Vantorel Helper\nSync failed: <b>down</b>")
      << "Qt's own tool tip shows the text as it is";
}

TEST(QtToolTips, LongLinesBreakAtSpacesAndShortOnesStayWhole) {
  // Turns the generated markup back into the lines a reader sees, with no-break spaces as plain
  // ones, so that the table can hold simple text.
  const auto lines = [](const QString& text, int columns) {
    QTextDocument document;
    document.setHtml(plainTextToolTip(text, columns));
    return document.toPlainText().replace(QChar(0xa0), ' ').split('\n');
  };
  // With 9 columns "one two" takes 7, but adding "three" would make 13, and "three four" would
  // make 10, so there are three lines. A word of 12 letters at 5 columns gets a line to itself and
  // is not cut.
  const struct {
    QString text;
    int columns;
    QStringList expected;
  } cases[] = {
      {"Vantorel Helper\nLast sync 0 sec. ago \u00b7 +0 days",
       64,
       {"Vantorel Helper", "Last sync 0 sec. ago \u00b7 +0 days"}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"a " + QString(12, 'x') + " b", 5, {"a", QString(12, 'x'), "b"}},
      {"<i>x</i> & y", 64, {"<i>x</i> & y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines(c.text, c.columns), c.expected) << c.text.toStdString();
  }
}

AlertSpec tokenDialog() {
  AlertSpec dialog{"Connect Vantorel Helper",
                   "Paste it.",
                   AlertStyle::kWarning,
                   {"Save", "Cancel"},
                   MaskedField{"vth_\u2026"}};
  // An index into the buttons above. It makes Cancel the answer to Escape; the title alone would
  // not.
  dialog.cancelButton = 1;
  return dialog;
}

TEST(QtAlert, TokenFieldIsEmptyMaskedFocusedAndReturnSaves) {
  AlertDialog dialog(tokenDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLineEdit* field = dialog.field();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_EQ(field->placeholderText(), QString::fromUtf8("vth_\u2026"));
  EXPECT_TRUE(field->text().isEmpty());
  // A fixed size, so the dialog's layout or the length of the placeholder cannot change the
  // field's width.
  EXPECT_EQ(field->size(), QSize(360, 24));
  EXPECT_EQ(QApplication::focusWidget(), field);
  ASSERT_EQ(dialog.buttons().size(), 2u);
  EXPECT_EQ(dialog.buttons()[0]->text(), "Save");
  EXPECT_TRUE(dialog.buttons()[0]->isDefault());

  // Spaces on both sides on purpose: the dialog hands over exactly what was typed and leaves
  // trimming to its caller.
  QTest::keyClicks(field, " vth_secret ");
  // The mask must hide the typed text in what is displayed, while text() and the response still
  // carry it.
  EXPECT_EQ(field->displayText().indexOf("secret"), -1);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  const AlertResponse response = dialog.response();
  EXPECT_EQ(response.button, 0);
  EXPECT_EQ(response.fieldText, " vth_secret ");
}

TEST(QtAlert, ReturnPressesTheFocusedButtonAndFromTheFieldSaves) {
  // Linux desktops: Return presses whichever button has the focus.
  const struct {
    int focused;  // -1: the field
    int answer;
  } cases[] = {{-1, 0}, {0, 0}, {1, 1}};
  for (const auto& c : cases) {
    AlertSpec spec = tokenDialog();
    AlertDialog dialog(spec);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Typed first, because "Save" is disabled while the field is empty and could then neither take
    // the focus nor be pressed.
    QTest::keyClicks(dialog.field(), "vth_typed");
    // The cast gives both branches one type; a pointer to a line edit and one to a push button
    // have no common type of their own.
    QWidget* target =
        c.focused < 0 ? static_cast<QWidget*>(dialog.field()) : dialog.buttons()[c.focused];
    target->setFocus(Qt::TabFocusReason);
    // Sent to whatever holds the focus, as a real key would be, and not to the intended target
    // directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << c.focused;
    EXPECT_EQ(dialog.response().button, c.answer) << c.focused;
  }
}

// The button order of one desktop (Qt takes it from the platform theme through the style).
class ButtonLayoutStyle : public QProxyStyle {
 public:
  // Built on Fusion, so that apart from the button order the dialogs look and behave alike for all
  // the layouts tried. The proxy owns the style it wraps.
  explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout)
      : QProxyStyle(QStyleFactory::create("Fusion")), layout_(layout) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    // Answers the one hint that QDialogButtonBox asks for its layout; everything else passes
    // through to Fusion.
    if (hint == SH_DialogButtonLayout) return layout_;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }

 private:
  QDialogButtonBox::ButtonLayout layout_;
};

// The focused widget after each key, from the field on: its text, or "field".
std::vector<std::string> focusWalk(const std::vector<std::pair<int, Qt::KeyboardModifiers>>& keys) {
  std::vector<std::string> walk;
  for (const auto& [key, modifiers] : keys) {
    // The focus is looked up again for each key, since the key before has moved it. Anything that
    // is not a push button is reported as "field".
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    walk.push_back(button ? button->text().toStdString() : "field");
  }
  return walk;
}

TEST(QtAlert, ReturnSavesFromTheFieldWhateverTabVisitedInEveryButtonOrder) {
  const QKeySequence none;
  const auto tab = std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Tab, Qt::NoModifier};
  // Shift+Tab reaches widgets as the key Backtab with Shift held, so both parts are needed to
  // imitate it.
  const auto back = std::pair<int, Qt::KeyboardModifiers>{Qt::Key_Backtab, Qt::ShiftModifier};
  const struct {
    const char* name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;  // then Return
    // The focus ring has three stops: the field and two buttons. Three Tabs therefore end in the
    // field again, where Return means "Save", while one step ends on a button that depends on the
    // layout and is worked out below.
    int answer;                                               // 0 Save, 1 Cancel
  } sequences[] = {
      {"in the field", {}, 0},
      {"to every button and back", {tab, tab, back, back}, 0},
      {"around the whole ring", {tab, tab, tab}, 0},
      {"Shift+Tab round and back", {back, back, tab, tab}, 0},
      {"on the button after the field", {tab}, -2},    // -2: the button the focus is on
      {"on the button before the field", {back}, -2},  // the ring runs both ways
  };
  // The specification always says Save, Cancel; the desktop decides which one stands on the left.
  // GNOME and macOS put the confirming button last.
  const struct {
    const char* desktop;
    QDialogButtonBox::ButtonLayout layout;
    std::vector<QString> shown;  // left to right
  } desktops[] = {
      {"GNOME", QDialogButtonBox::GnomeLayout, {"Cancel", "Save"}},
      {"KDE", QDialogButtonBox::KdeLayout, {"Save", "Cancel"}},
      {"Windows", QDialogButtonBox::WinLayout, {"Save", "Cancel"}},
      {"macOS", QDialogButtonBox::MacLayout, {"Cancel", "Save"}},
  };
  const QString defaultStyle = QApplication::style()->name();
  for (const auto& desktop : desktops) {
    // The application takes ownership of the style, so a new one is made for each desktop and none
    // is deleted here.
    QApplication::setStyle(new ButtonLayoutStyle(desktop.layout));
    for (const auto& c : sequences) {
      const std::string where = std::string(desktop.desktop) + ", " + c.name;
      AlertDialog dialog(tokenDialog());
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      // A copy sorted by position on screen. dialog.buttons() itself keeps the order of the
      // specification, by which the answers are numbered.
      std::vector<QPushButton*> shown = dialog.buttons();
      std::sort(shown.begin(), shown.end(),
                [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[0]->text(), desktop.shown[0]) << where;
      QTest::keyClicks(dialog.field(), "vth_typed");
      const std::vector<std::string> walk = focusWalk(c.keys);
      if (c.keys.size() >= 2) {
        // Both buttons on the way, in the order shown: Tab goes left to right.
        const bool forward = c.keys[0].first == Qt::Key_Tab;
        // Tab leaves the field for the left button and then the right one; Shift+Tab enters from
        // the other end, right before left.
        const std::vector<std::string> expected = {shown[forward ? 0 : 1]->text().toStdString(),
                                                   shown[forward ? 1 : 0]->text().toStdString()};
        EXPECT_EQ(std::vector<std::string>(walk.begin(), walk.begin() + 2), expected) << where;
      }
      int expected = c.answer;
      // Turns the marker into the real answer: button 0 if "Save" has the focus, otherwise 1. On
      // GNOME one Tab reaches "Cancel", on KDE it reaches "Save".
      if (expected == -2) {
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr) << where;
        expected = focused == dialog.buttons()[0] ? 0 : 1;
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      EXPECT_FALSE(dialog.isVisible()) << where;
      EXPECT_EQ(dialog.response().button, expected) << where;
    }
  }
  // Puts the default style back for the tests that follow.
  QApplication::setStyle(defaultStyle);
  (void)none;
}

TEST(QtAlert, SaveWaitsForTextOtherThanWhiteSpace) {
  AlertDialog dialog(tokenDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QPushButton* save = dialog.buttons()[0];
  EXPECT_FALSE(save->isEnabled()) << "an empty field";
  // Inserted directly, because a typed Tab would move the focus instead. U+3000 is the ideographic
  // space, so the rule has to cover white space beyond ASCII.
  dialog.field()->insert(QString::fromUtf8(" \t\u3000 "));
  EXPECT_FALSE(save->isEnabled()) << "white space only";
  // "Save" is the default button but disabled, so Return must neither press it nor close the
  // dialog in some other way.
  QTest::keyClick(dialog.field(), Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible()) << "Return does nothing";
  QTest::keyClicks(dialog.field(), "v");
  EXPECT_TRUE(save->isEnabled());
  // Back to white space only: the state follows each edit in both directions and is not switched
  // on for good.
  QTest::keyClick(dialog.field(), Qt::Key_Backspace);
  EXPECT_FALSE(save->isEnabled());
  QTest::keyClicks(dialog.field(), "vth_x");
  QTest::keyClick(dialog.field(), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.response().button, 0);
}

TEST(QtAlert, APasteBeyondTheMaximumEmptiesTheFieldAndSaysSo) {
  AlertSpec spec = tokenDialog();
  // The limit and its note travel with the field's specification. The dialog shows the text it is
  // given and words nothing itself.
  spec.field->maxLength = 4096;
  spec.field->tooLongNote = "That was longer than 4096 bytes.";
  AlertDialog dialog(spec);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLineEdit* field = dialog.field();
  ASSERT_NE(dialog.limitNote(), nullptr);
  // The note exists from the start but stays hidden until a paste is refused.
  EXPECT_FALSE(dialog.limitNote()->isVisible());

  QApplication::clipboard()->setText(QString(4096, 'x'));
  field->paste();
  EXPECT_EQ(field->text().size(), 4096) << "the maximum itself is taken";
  EXPECT_FALSE(dialog.limitNote()->isVisible());
  // Emptied first, so that an empty field after the next paste comes from the refusal and the
  // earlier 4096 characters play no part.
  field->clear();
  QApplication::clipboard()->setText(QString(40000, 'x'));
  field->paste();
  // A line edit's ordinary maximum would keep the first part of the text. A token cut like that
  // looks plausible and fails only later, so the whole paste is refused.
  EXPECT_TRUE(field->text().isEmpty()) << "never a cut token";
  EXPECT_TRUE(dialog.limitNote()->isVisible());
  EXPECT_EQ(dialog.limitNote()->text(), "That was longer than 4096 bytes.");
  // Typing again shows that the user has moved on, and the note goes away.
  QTest::keyClicks(field, "vth_");
  EXPECT_FALSE(dialog.limitNote()->isVisible());
}

// The fake layer, but with the delegate's token dialog shown as the real alert: `paste` goes
// into its field through the clipboard, and Save answers with what the field then holds.
class PastingUi : public test::FakeUi {
 public:
  AlertResponse runModal(const AlertSpec& alert) override {
    // Alerts without a field, such as a refusal of the token, are left to the fake; only the token
    // dialog is a real one.
    if (!alert.field) return FakeUi::runModal(alert);
    // The real dialog bypasses the fake's own bookkeeping, so the alert is recorded here by hand.
    alerts.push_back(alert);
    AlertDialog dialog(alert);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::clipboard()->setText(QString::fromStdString(paste));
    dialog.field()->paste();
    // Kept in a member because the dialog, and the label with it, is destroyed on return. The
    // label may also be missing, hence the first test.
    noteShown = dialog.limitNote() && dialog.limitNote()->isVisible();
    // Answers "Save" without pressing it, even where an empty field would have disabled the
    // button; the delegate has to cope with that answer too.
    return {0, dialog.field()->text().toStdString()};
  }

  std::string paste;
  bool noteShown = false;
};

TEST(QtTokenDialog, TheFieldPassesTheLongestTokenWithWhiteSpaceAroundItToTheRule) {
  // 4 + 4092 = 4096 bytes, the longest token that is accepted.
  const std::string longest = "vth_" + std::string(4092, 'x');
  // Two limits meet here. The field has to let through a little more than 4096, or white space
  // around a full token would spoil the paste; the delegate's rule then trims and measures. So
  // 4097 bytes pass the field without a note and are refused by the rule, while 40000 are stopped
  // at the field.
  const struct {
    const char* name;
    std::string paste;
    bool stored;  // as `longest`; otherwise nothing is stored
    bool noteShown = false;
  } cases[] = {
      {"CR LF", longest + "\r\n", true},
      {"a leading space", " " + longest, true},
      {"trailing spaces", longest + "   ", true},
      {"one byte more", longest + "x", false},
      {"a whole file", std::string(40000, 'x'), false, true},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that a token stored by an earlier case cannot make a later
    // one look stored.
    test::TempDir home;
    SyncSettings settings;
    settings.configFile = configFileURL(home.path());
    settings.defaultApiUrl = "https://vantorel.example";
    PastingUi ui;
    AppDelegate delegate(ui, settings, [](const SyncSettings&) { return SyncResult{}; });
    ui.paste = c.paste;
    // Called directly, without a launch: no run is under way and the dialog is the first thing to
    // open.
    delegate.configureToken();
    const auto config = readConfig(settings.configFile);
    // No configuration at all also counts as nothing stored, so the pointer-like result is tested
    // before the token is read from it.
    EXPECT_EQ(config && config->value("token", "") == longest, c.stored) << c.name;
    EXPECT_EQ(ui.noteShown, c.noteShown) << c.name;
  }
}

TEST(QtAlert, AddressesNeverBreakAndCopyAsWrittenTheFieldIsNamedAndTheSizeFixed) {
  const QString text = QString::fromUtf8(
      "Paste the Helper sync token from https://vantorel.example/connect.\nIt only writes your "
      "own summaries to your own account.");
  AlertSpec spec = tokenDialog();
  spec.informativeText = text.toStdString();
  AlertDialog dialog(spec);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.field()->accessibleName(), "Sync token");
  EXPECT_FALSE(dialog.windowIcon().isNull()) << "the app's icon, not Qt's";
  // Equal minimum and maximum sizes are what tells a window manager that the window cannot be
  // resized.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "nothing to resize or maximise";

  QLabel* informative = nullptr;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // The label's text holds invisible word joiners inside the address, so it equals the original
    // only after they have been taken out.
    if (withoutWordJoiners(label->text()) == text) informative = label;
  }
  ASSERT_NE(informative, nullptr);
  // Laid out at every width from narrow to wide, the address stays on one line.
  const QString url = "https://vantorel.example/connect.";
  // Steps of 7 pixels try many break positions. The narrowest widths are smaller than the address
  // itself, which then has to run over the edge and not break.
  for (int width = 120; width <= 480; width += 7) {
    // Only the first paragraph is laid out, as it is the one that contains the address.
    QTextLayout layout(informative->text().split('\n').at(0), informative->font());
    layout.beginLayout();
    std::vector<QString> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides how much text a line takes, so it has to be set before the next line is
      // created.
      line.setLineWidth(width);
      lines.push_back(
          withoutWordJoiners(layout.text().mid(line.textStart(), line.textLength()).trimmed()));
    }
    layout.endLayout();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& line) { return line.contains(url); }))
        << width << ": " << lines.back().toStdString();
  }
  // Selected by the length of the label's own text, joiners included; the length of the original
  // would stop short of the end.
  informative->setSelection(0, static_cast<int>(informative->text().size()));
  QTest::keyClick(informative, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), text) << "copied as written";
}

// The label copies its own selection without the joiners, by keyboard and by its context
// menu; a copy made anywhere else reaches the clipboard untouched while the alert is open.
TEST(QtAlert, ATextCopiesItsSelectionAsWrittenAndLeavesOtherCopiesAlone) {
  const QString address = "https://vantorel.example/app";
  AlertDialog dialog({"Could not open the page",
                      "Open this address in a browser:\n" + address.toStdString(),
                      AlertStyle::kWarning,
                      {},
                      {}});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QLabel* informative = nullptr;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    // The joiners are found only in texts with an address, which singles out the right label among
    // the dialog's others.
    if (label->text().contains(kWordJoiner)) informative = label;
  }
  ASSERT_NE(informative, nullptr);
  // The address in the form the label holds it. Both the search and the length of the selection
  // need this longer form.
  const QString shown = wholeAddressesText(address);
  const int start = static_cast<int>(informative->text().indexOf(shown));
  // The address follows a first line, so 0 would be wrong as well as the -1 of a failed search.
  ASSERT_GT(start, 0);
  QClipboard* clipboard = QApplication::clipboard();

  const auto byMenu = [informative] {
    bool enabled = false;
    // Armed before the event is sent, because the menu has to be answered while sendEvent() is
    // still running: enabled is a local that is read right after it returns.
    QTimer::singleShot(0, [&enabled] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* action : menu->actions()) {
        // The ampersand is part of the action's text, where it marks the mnemonic.
        if (action->text() != "&Copy") continue;
        enabled = action->isEnabled();
        action->trigger();
      }
      menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            informative->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(informative, &event);
    EXPECT_TRUE(enabled) << "Copy is offered for a selection";
  };
  const auto byKeyboard = [informative] {
    QTest::keyClick(informative, Qt::Key_C, Qt::ControlModifier);
  };
  const struct {
    const char* name;
    std::function<void()> copy;
  } cases[] = {{"Ctrl+C", byKeyboard}, {"context menu", byMenu}};
  for (const auto& c : cases) {
    // A known text that is not the address, so a copy that does nothing cannot pass on the
    // previous case's result.
    clipboard->setText("before");
    informative->setSelection(start, static_cast<int>(shown.size()));
    ASSERT_EQ(informative->selectedText(), shown) << c.name;
    c.copy();
    EXPECT_EQ(clipboard->text(), address) << c.name;
  }

  // Contains a joiner on purpose: cleaning the clipboard as a whole, instead of the label's own
  // copy, would change this text. Pending events are processed before the check, in case a handler
  // acts on the change later.
  const QString joined = QString("a") + kWordJoiner + "b";
  clipboard->setText(joined);
  QCoreApplication::processEvents();
  EXPECT_EQ(clipboard->text(), joined) << "another's copy is not the alert's to change";
}

TEST(QtAlert, AScreenReaderGetsAModalAlertWithTheTextsAsWritten) {
  const std::string address = "https://vantorel.example/app";
  // The role follows the content: with a field to fill in it is a dialog, and without one it is an
  // alert message, which a screen reader can announce by itself.
  const struct {
    AlertSpec spec;
    QAccessible::Role role;
  } cases[] = {
      {tokenDialog(), QAccessible::Dialog},
      {{"Could not open the page",
        "Open this address in a browser:\n" + address,
        AlertStyle::kInformational,
        {},
        {}},
       QAccessible::AlertMessage},
  };
  for (const auto& c : cases) {
    AlertDialog dialog(c.spec);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), c.role) << c.spec.message;
    EXPECT_TRUE(alert->state().modal) << c.spec.message;
    EXPECT_EQ(alert->text(QAccessible::Name).toStdString(), c.spec.message);
    EXPECT_EQ(alert->text(QAccessible::Description).toStdString(), c.spec.informativeText);
    std::vector<std::string> read;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;  // the icon
      QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
      // Joiners could disturb how an address is spoken, so the accessible name of every label that
      // has text must be free of them.
      EXPECT_FALSE(shown->text(QAccessible::Name).contains(kWordJoiner));
      read.push_back(shown->text(QAccessible::Name).toStdString());
    }
    // The description of the window is not enough; the visible label has to offer the same text to
    // a reader that walks through the dialog.
    EXPECT_NE(std::find(read.begin(), read.end(), c.spec.informativeText), read.end())
        << c.spec.message;
  }
}

TEST(QtAlert, EveryStyleShowsTheAppsIconNotQtsWarningSign) {
  for (const AlertStyle style : {AlertStyle::kWarning, AlertStyle::kInformational}) {
    AlertDialog dialog({"Vantorel Helper could not sync", "offline", style, {}, {}});
    QLabel* icon = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) icon = label;
    }
    ASSERT_NE(icon, nullptr);
    const QImage shown = icon->pixmap().toImage();
    // Compared at the size the dialog really uses, whatever the style chose, so a scaled image
    // cannot cause a false difference.
    const int size = shown.width();
    EXPECT_GE(size, 32);
    // The first argument asks for the alert mark and the second for a mask; the icon here is the
    // plain coloured one.
    EXPECT_EQ(shown, trayIconImage(false, false).pixmap(size, size).toImage());
  }
}

TEST(QtAlert, CopyAddressPutsTheAddressOnTheClipboardAndLeavesTheAlertOpen) {
  const std::string address = "https://vantorel.example/app";
  AlertSpec spec{"Could not open the page",
                 "Open this address in a browser:\n" + address,
                 AlertStyle::kWarning,
                 {},
                 {}};
  // The text alone contains the address too, so this shows that the button depends on
  // copyableAddress and not on what the message says.
  EXPECT_EQ(AlertDialog(spec).copyButton(), nullptr) << "only where there is an address";
  spec.copyableAddress = address;
  AlertDialog dialog(spec);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_NE(dialog.copyButton(), nullptr);
  EXPECT_EQ(dialog.copyButton()->text(), "Copy Address");
  // "Copy Address" is not counted among the answer buttons, so it cannot shift their indexes.
  ASSERT_EQ(dialog.buttons().size(), 1u);
  QApplication::clipboard()->clear();
  // By keyboard: Tab from the default OK reaches it, and Return there copies.
  dialog.buttons()[0]->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog.copyButton());
  // Return has to press the focused button here and not the default OK, which would close the
  // alert without copying.
  QTest::keyClick(dialog.copyButton(), Qt::Key_Return);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), address);
  EXPECT_TRUE(dialog.isVisible());
  // The next Tab leaves the copy button, and Return then answers the alert in the usual way.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.response().button, 0) << "OK, the alert's only answer";
}

TEST(QtAlert, EscapeAnswersCancelAndNoButtonsMeansOneOk) {
  AlertDialog dialog(tokenDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // Text in the field makes sure that Escape discards even an entry that could be saved.
  QTest::keyClicks(dialog.field(), "vth_x");
  QTest::keyClick(dialog.field(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.response().button, 1);

  // The button list is empty, and the dialog supplies a single OK whose answer is 0.
  AlertDialog notice({"Vantorel Helper could not sync", "offline", AlertStyle::kWarning, {}, {}});
  EXPECT_EQ(notice.field(), nullptr);
  ASSERT_EQ(notice.buttons().size(), 1u);
  EXPECT_EQ(notice.buttons()[0]->text(), "OK");
  notice.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice));
  QTest::keyClick(&notice, Qt::Key_Return);
  EXPECT_EQ(notice.response().button, 0);
}

// Which button Escape answers, and which one the desktop's layout treats as rejecting, is
// the caller's choice, whatever the buttons are titled.
TEST(QtAlert, EscapeAnswersTheButtonTheCallerMadeTheCancelOne) {
  // In the third row no button is named as the cancel one, so Escape still closes the dialog but
  // answers -1, which belongs to no button. In the second row the first and last buttons differ
  // from the middle one, which is neither accepting nor rejecting.
  const struct {
    std::vector<std::string> buttons;
    int cancelButton;
    int escapeAnswer;
  } cases[] = {
      {{"Save", "Cancel"}, 1, 1},
      {{"Keep", "Discard", "Later"}, 2, 2},
      {{"Save", "Cancel"}, -1, -1},  // a title alone makes no button the cancel one
      {{"Retry", "Close"}, 1, 1},
  };
  for (const auto& c : cases) {
    AlertSpec spec{
        "Vantorel Helper could not sync", "offline", AlertStyle::kWarning, c.buttons, {}};
    spec.cancelButton = c.cancelButton;
    AlertDialog dialog(spec);
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
      // Index 0 is tested first and is the accepting button; the cancel index rejects, and
      // whatever remains gets a neutral role. Layouts place buttons by these roles.
      const auto expected = i == 0                                  ? QDialogButtonBox::AcceptRole
                            : static_cast<int>(i) == c.cancelButton ? QDialogButtonBox::RejectRole
                                                                    : QDialogButtonBox::ActionRole;
      EXPECT_EQ(box->buttonRole(dialog.buttons()[i]), expected) << c.buttons[i];
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.response().button, c.escapeAnswer) << c.buttons.back();
  }
}

TEST(QtUiQueues, WorkRunsOffTheGuiThreadAndItsCompletionOnIt) {
  QtUi ui;
  QThread* worker = nullptr;
  QThread* completedOn = nullptr;
  // The work returns a second function, its completion. Here that does nothing, as only the thread
  // of the work itself is of interest.
  ui.runInBackground([&worker]() -> std::function<void()> {
    worker = QThread::currentThread();
    return [] {};
  });
  bool done = false;
  ui.runInBackground([&done, &completedOn]() -> std::function<void()> {
    // The pause holds back the second completion, so the first job has had time to record its
    // thread before the test reads it.
    QThread::msleep(50);
    return [&done, &completedOn] {
      // These variables need no lock, because the completion runs on the thread that waits for
      // them.
      completedOn = QThread::currentThread();
      done = true;
    };
  });
  // qWaitFor() keeps processing events, which is what lets the completion be delivered to this
  // thread; a plain sleep would block it. It gives up after 5 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_NE(worker, QThread::currentThread());
  EXPECT_EQ(completedOn, QThread::currentThread());
}

TEST(QtWakeTimer, ATickThatFellDueWhileAsleepFiresOnceAndOnlyThen) {
  // The timer reads its wall clock through the function passed in, so moving this variable
  // imitates a sleep without waiting.
  auto wall = std::chrono::system_clock::now();
  int ticks = 0;
  WakeAwareTimer timer(
      900s, [&] { ++ticks; }, [&] { return wall; });
  // The sums: 5 minutes, not due; 15, due, first tick. The next one then falls due at 30: 15 + 14
  // = 29 is still short of it, and 31 gives the second tick.
  const struct {
    std::chrono::minutes slept;  // the wall clock moves on, the monotonic one does not
    int ticks;                   // after the wake
  } naps[] = {
      {5min, 0},   // not due yet
      {10min, 1},  // 15 minutes since the start: due during the sleep
      {0min, 1},   // woke again at once: no second tick
      {14min, 1},  // one interval counts from that tick
      {2min, 2},
  };
  for (const auto& nap : naps) {
    // Called on both sides of the jump, as around a real sleep: the first call sees the time
    // before, and the second has to notice what passed meanwhile.
    timer.checkSchedule();  // going to sleep
    wall += nap.slept;
    timer.checkSchedule();  // awake
    EXPECT_EQ(ticks, nap.ticks) << nap.slept.count();
  }
}

TEST(QtTrayIcon, EveryVariantHasItsSizesAndHighDensityFiles) {
  const struct {
    TrayMark mark;
    const char* suffix;
  } marks[] = {
      {TrayMark::kNone, ""}, {TrayMark::kAlert, "-alert"}, {TrayMark::kSyncing, "-syncing"}};
  for (bool mask : {false, true}) {
    // Started anew for the coloured and for the mask icons, so that marks are compared within one
    // kind.
    std::vector<QImage> images;
    for (const auto& [mark, suffix] : marks) {
      const std::string name = std::string(mask ? "mask" : "tray") + suffix;
      const QIcon icon = trayIconImage(mark, mask);
      EXPECT_EQ(icon.isMask(), mask) << name << ": the macOS menu bar needs a template image";
      for (int size : {16, 22, 24, 32, 48, 64}) {
        // Asks for the exact size in the icon, since a missing one would otherwise be replaced by
        // a scaled neighbour without any error.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << name << " " << size;
        const QString doubled = QStringLiteral(":/vantorel/icons/%1-%2@2x.png")
                                    .arg(QString::fromStdString(name))
                                    .arg(size);
        EXPECT_EQ(QImage(doubled).size(), QSize(2 * size, 2 * size)) << doubled.toStdString();
      }
      const QImage image = icon.pixmap(22, 22).toImage();
      EXPECT_FALSE(image.isNull()) << name;
      // Each new image is compared with those before it, so two marks that look the same at 22
      // pixels are caught.
      for (const QImage& other : images) EXPECT_NE(image, other) << name << ": its own mark";
      images.push_back(image);
    }
    // The form that takes a bool for the mark must agree with the named one; images[1] is the
    // alert, second in the table.
    EXPECT_EQ(trayIconImage(true, mask).pixmap(22, 22).toImage(), images[1]);
  }
}

TEST(QtStatusItem, TheImageShowsARunUnderWayInPlaceOfTheAlertMark) {
  QtStatusItem item;
  item.setImage("Vantorel Helper");
  // Reads the icon that the tray really holds, at the same size as the reference images, so the
  // two can be compared pixel by pixel.
  const auto shown = [&] { return item.trayIcon().icon().pixmap(22, 22).toImage(); };
  const auto image = [](TrayMark mark) { return trayIconImage(mark).pixmap(22, 22).toImage(); };
  EXPECT_EQ(shown(), image(TrayMark::kNone));
  const struct {
    const char* step;
    bool alert;
    bool syncing;
    // In the third step both flags are set and syncing wins; the alert mark is only covered, so it
    // could come back if that run failed as well.
    TrayMark expected;
  } steps[] = {
      {"a run starts", false, true, TrayMark::kSyncing},
      {"it fails", true, false, TrayMark::kAlert},
      {"the next starts", true, true, TrayMark::kSyncing},
      {"it succeeds", false, false, TrayMark::kNone},
  };
  for (const auto& step : steps) {
    // The two setters are independent, and the image is checked after both, when it has to reflect
    // the pair and not just the last call.
    item.setAlertMark(step.alert);
    item.setSyncing(step.syncing);
    EXPECT_EQ(shown(), image(step.expected)) << step.step;
  }
}

TEST(QtUiModal, IsOpenWhileAnAlertRunsAndCanBeBroughtForward) {
  QtUi ui;
  EXPECT_FALSE(ui.modalOpen());
  ui.raiseModal();  // none open: nothing happens
  bool openMeanwhile = false;
  // Armed before runModal(), which does not return until the alert is closed; the timer fires
  // inside the alert's own event loop.
  QTimer::singleShot(0, [&] {
    openMeanwhile = ui.modalOpen();
    ui.raiseModal();
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // Closes the alert from within. Without it runModal() would keep waiting and the test would
    // not end.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  ui.runModal({"Vantorel Helper could not sync", "offline", AlertStyle::kWarning, {}, {}});
  // Recorded inside the loop and checked here, after the alert has gone, together with the flag's
  // return to false.
  EXPECT_TRUE(openMeanwhile);
  EXPECT_FALSE(ui.modalOpen());
}

}  // namespace
}  // namespace vantorel
