// libcurl's URL parser behind an owned handle, for reading the parts of a URL as libcurl
// itself reads them.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace vantorel {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// libcurl's reading of `text` with `flags` (CURLU_*); null when it refuses the text.
CurlUrl parseCurlUrl(const std::string& text, unsigned int flags);

// One part of a parsed URL (with CURLU_* `flags` for the reading); nullopt when it has none.
std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned int flags = 0);

}  // namespace vantorel
