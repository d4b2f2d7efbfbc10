// post(): a transfer on a thread of its own, and the bounded wait for its record.
#include "sync/http_client.h"

#include "sync/http_transfer.h"

namespace vantorel {

HttpAnswer post(const HttpRequest& request, const HttpOptions& options) {
  auto record = std::make_shared<CompletionRecord>();
  HttpTransfer transfer(request, options, record);
  record->done.waitUntil(std::chrono::steady_clock::now() + options.waitLimit);
  // The transfer is stopped when it goes, if it is still running; what it wrote by now is
  // the answer.
  return record->snapshot();
}

}  // namespace vantorel
