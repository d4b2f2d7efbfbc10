// How the tray app hands a web page to the desktop's browser, and how it learns that no
// browser took it.
#pragma once

#include <QUrl>
#include <chrono>
#include <functional>

namespace vantorel {

// How long the opener's own report is awaited. An opener that is still running after this
// has started a browser and waits for it (xdg-open does for some browsers): that is success,
// and it is never stopped.
inline constexpr std::chrono::seconds kOpenerWatch{10};

// Hands `url` (valid, with a scheme) to the platform's opener and returns at once; never
// blocks the main thread. `failed` runs on the main thread, before this returns or later,
// when the page could not be opened: no opener, one that could not start, or one that ended
// within kOpenerWatch with a failure. Main thread only; needs a running event loop.
void openInBrowser(const QUrl& url, std::function<void()> failed);

}  // namespace vantorel
