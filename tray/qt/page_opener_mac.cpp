// macOS: the workspace opens the page in the default browser and says at once whether it
// could.
#include "tray/qt/page_opener.h"

#include <QDesktopServices>

namespace vantorel {

void openInBrowser(const QUrl& url, std::function<void()> failed) {
  if (!QDesktopServices::openUrl(url)) failed();
}

}  // namespace vantorel
