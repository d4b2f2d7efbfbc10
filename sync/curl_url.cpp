// The owned CURLU handle and the reading of its parts.
#include "sync/curl_url.h"

namespace vantorel {

CurlUrl parseCurlUrl(const std::string& text, unsigned int flags) {
  CurlUrl url(curl_url());
  if (url && curl_url_set(url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) url.reset();
  return url;
}

std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace vantorel
