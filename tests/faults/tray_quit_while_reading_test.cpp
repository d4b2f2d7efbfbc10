// Quitting the tray app while its run is stuck in the database: the process ends at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "tests/support/child_process.h"
#include "tests/support/sync_sandbox.h"
#include "tray/app_delegate.h"
#include "tray/qt/qt_ui.h"

namespace vantorel {
namespace {

using namespace std::chrono_literals;

TEST(QuitWhileReading, EndsTheTrayAppAtOnce) {
  test::SyncSandbox sandbox;
  // A run reads this until the database deadline, two minutes.
  sandbox.db.exec(
      "DROP TABLE hrSample; CREATE VIEW hrSample AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
      "SELECT x + 1 FROM c) SELECT x AS ts, x AS bpm FROM c;");
  sandbox.configure("http://127.0.0.1:9");  // never reached
  const auto started = std::chrono::steady_clock::now();
  const test::ForkedResult app = test::runForked(
      [&](int out) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "faults_test";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        QtUi ui;
        AppDelegate delegate(ui, sandbox.settings());
        delegate.launch();  // starts the launch run
        QTimer::singleShot(1000, [&] {
          const std::string state = delegate.syncing() ? "syncing" : "idle";
          (void)!::write(out, state.data(), state.size());
          auto* item = static_cast<QtStatusItem*>(delegate.statusItem());
          for (QAction* action : item->qtMenu().menu().actions()) {
            if (action->text() == "Quit Vantorel Helper") action->trigger();  // as a click does
          }
          ::_exit(4);  // Quit did not end the process
        });
        application.exec();
        ::_exit(5);
      },
      20s);
  EXPECT_EQ(app.out, "syncing");
  EXPECT_EQ(app.exitStatus, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

}  // namespace
}  // namespace vantorel
