// The Qt backend on the offscreen platform: menu keys, the alert dialog, queues, icon, wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "menubar/qt/alert_dialog.h"
#include "menubar/qt/qt_menu.h"
#include "menubar/qt/qt_ui.h"
#include "menubar/qt/tray_wait.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

TEST(QtMenuKeys, KeyEquivalentsFireWhileTheMenuIsOpen) {
  QtMenu menu;
  int synced = 0, dashboard = 0, quit = 0, plain = 0;
  menu.addItem({"Sync Now", [&] { ++synced; }, 's'});
  MenuItem& dash = menu.addItem({"Open Dashboard", [&] { ++dashboard; }, 'd'});
  menu.addItem({"Connect AI", [&] { ++plain; }});
  menu.addItem({"Quit Vantorel Helper", [&] { ++quit; }, 'q'});
  dash.setEnabled(false);

  menu.menu().popup(QPoint(10, 10));
  ASSERT_TRUE(menu.menu().isVisible());
  QTest::keyClick(&menu.menu(), Qt::Key_D, Qt::ControlModifier);  // disabled: nothing
  QTest::keyClick(&menu.menu(), Qt::Key_S);                       // no modifier: nothing
  EXPECT_EQ(dashboard + synced, 0);
  EXPECT_TRUE(menu.menu().isVisible());
  QTest::keyClick(&menu.menu(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(synced, 1);
  EXPECT_FALSE(menu.menu().isVisible());  // closed, as a click on the entry closes it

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
  line.setTitle("Sync failed: HTTP 500. R&D <b>down</b>");
  const auto actions = menu.menu().actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Sync failed: HTTP 500. R&&D <b>down</b>");
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_TRUE(actions[0]->shortcut().isEmpty());
}

AlertSpec tokenDialog() {
  return {"Connect Vantorel Helper",
          "Paste it.",
          AlertStyle::warning,
          {"Save", "Cancel"},
          MaskedField{"vth_\u2026"}};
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
  EXPECT_EQ(field->size(), QSize(360, 24));
  EXPECT_EQ(QApplication::focusWidget(), field);
  ASSERT_EQ(dialog.buttons().size(), 2u);
  EXPECT_EQ(dialog.buttons()[0]->text(), "Save");
  EXPECT_TRUE(dialog.buttons()[0]->isDefault());

  QTest::keyClicks(field, " vth_secret ");
  EXPECT_EQ(field->displayText().indexOf("secret"), -1);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  const AlertResponse response = dialog.response();
  EXPECT_EQ(response.button, 0);
  EXPECT_EQ(response.fieldText, " vth_secret ");
}

TEST(QtAlert, EscapeAnswersCancelAndNoButtonsMeansOneOk) {
  AlertDialog dialog(tokenDialog());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClicks(dialog.field(), "vth_x");
  QTest::keyClick(dialog.field(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.response().button, 1);

  AlertDialog notice({"Vantorel Helper could not sync", "offline", AlertStyle::warning, {}, {}});
  EXPECT_EQ(notice.field(), nullptr);
  ASSERT_EQ(notice.buttons().size(), 1u);
  EXPECT_EQ(notice.buttons()[0]->text(), "OK");
  notice.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&notice));
  QTest::keyClick(&notice, Qt::Key_Return);
  EXPECT_EQ(notice.response().button, 0);
}

TEST(QtUiQueues, WorkRunsOffTheGuiThreadAndItsCompletionOnIt) {
  QtUi ui;
  QThread* worker = nullptr;
  QThread* completedOn = nullptr;
  ui.runInBackground([&worker]() -> std::function<void()> {
    worker = QThread::currentThread();
    return [] {};
  });
  bool done = false;
  ui.runInBackground([&done, &completedOn]() -> std::function<void()> {
    QThread::msleep(50);
    return [&done, &completedOn] {
      completedOn = QThread::currentThread();
      done = true;
    };
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_NE(worker, QThread::currentThread());
  EXPECT_EQ(completedOn, QThread::currentThread());
}

TEST(QtTrayIcon, RasterSizesAreBuiltIn) {
  const QIcon icon = trayIconImage();
  for (int size : {16, 22, 24, 32, 48, 64}) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  }
  EXPECT_FALSE(icon.pixmap(22, 22).isNull());
}

TEST(QtTrayWait, GivesUpAfterTheLimitWhenThereIsNoTray) {
  EXPECT_FALSE(trayAvailable());  // offscreen: no X11 selection owner, no session bus host
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_FALSE(waitForTray(300ms));
  EXPECT_GE(elapsed.elapsed(), 300);
  EXPECT_LT(elapsed.elapsed(), 5000);
  EXPECT_NE(noTrayMessage("x").find("vantorel-helper --sync-once"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
