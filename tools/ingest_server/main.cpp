// ingest-dev-server: serves the ingest endpoint locally until SIGINT or SIGTERM.
#include <signal.h>

#include <iostream>

#include "tools/ingest_server/arguments.h"
#include "tools/ingest_server/ingest_server.h"
#include "tools/ingest_server/summary.h"

using namespace vantorel::devserver;

namespace {

int dump(const std::string& dbPath) {
  const RecordStore store(dbPath, RecordStore::Mode::kReadOnly);
  std::cout << summaryText(store.records()) << std::flush;
  return 0;
}

int serve(ServerOptions options) {
  // Blocked before any thread starts, so every thread leaves them to sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  options.log = &std::cerr;
  IngestDevServer server(std::move(options));
  server.start();
  std::cout << "listening on " << server.baseUrl() << std::endl;
  int received = 0;
  sigwait(&stopSignals, &received);
  server.stop();
  std::cerr << "ingest-dev-server: stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParseResult parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.arguments) {
    std::cerr << "ingest-dev-server: " << parsed.problem << "\n\n" << usageText();
    return 2;
  }
  if (parsed.arguments->help) {
    std::cout << usageText();
    return 0;
  }
  try {
    if (parsed.arguments->dump) return dump(parsed.arguments->server.dbPath);
    return serve(parsed.arguments->server);
  } catch (const std::exception& error) {
    std::cerr << "ingest-dev-server: " << error.what() << "\n";
    return 1;
  }
}
