// Endpoint parsing with libcurl's URL API, so that the host checked is the host contacted.
#include "sync/endpoint.h"

#include <curl/curl.h>

#include <memory>

#include "sync/sync_error.h"

namespace vantorel {
namespace {

const char* const kHttpsMessage = "The API URL must use HTTPS (or localhost).";

struct UrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::string apiBaseUrl(const std::optional<ConfigDictionary>& config,
                       const std::string& defaultApiUrl) {
  std::string base = defaultApiUrl;
  if (config) {
    auto it = config->find("apiUrl");
    if (it != config->end() && it->is_string()) base = it->get<std::string>();
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

Endpoint checkEndpoint(const std::string& endpointText) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, endpointText.c_str(), 0) != CURLUE_OK) {
    throw SyncError(kHttpsMessage);
  }
  auto full = urlPart(url.get(), CURLUPART_URL);
  auto host = urlPart(url.get(), CURLUPART_HOST);
  if (!full || !host) throw SyncError(kHttpsMessage);
  // libcurl lowercases the scheme; the check is on the scheme exactly as written.
  const bool https = endpointText.rfind("https:", 0) == 0;
  const bool loopback = *host == "localhost" || *host == "127.0.0.1";
  if (!https && !loopback) throw SyncError(kHttpsMessage);
  return {*full, *host, loopback};
}

}  // namespace vantorel
