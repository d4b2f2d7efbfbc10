// Linux desktops: xdg-open, run without a shell and watched for its exit status, since it
// exits non-zero (3, "no method available") where no browser is set up.
#include "tray/qt/page_opener.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace vantorel {

void openInBrowser(const QUrl& url, std::function<void()> failed) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) {
    // Qt then tries $BROWSER and the browsers it knows, or the desktop portal in a sandbox.
    if (!QDesktopServices::openUrl(url)) failed();
    return;
  }
  auto* process = new QProcess;  // deletes itself once the opener has ended
  process->setProgram(opener);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Shared by the handlers below: true while the opener's report still counts.
  auto watching = std::make_shared<bool>(true);
  QTimer::singleShot(kOpenerWatch, process, [watching] { *watching = false; });
  QObject::connect(process, &QProcess::finished, process,
                   [process, watching, failed](int code, QProcess::ExitStatus status) {
                     if (*watching && (status != QProcess::NormalExit || code != 0)) failed();
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, failed](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // finished reports the rest
                     failed();
                     process->deleteLater();
                   });
  process->start();
}

}  // namespace vantorel
