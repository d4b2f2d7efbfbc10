// What a person reads of an answer that is not the service's JSON: plain words out of an
// HTML page or a text, on one line.
#pragma once

#include <string>
#include <string_view>

namespace vantorel {

// True when the answer is an HTML page: its Content-Type says text/html or
// application/xhtml+xml, or the body itself begins (after white space) with "<!DOCTYPE
// html" or "<html", in any case.
bool looksLikeHtml(std::string_view body, std::string_view contentType);

// True when `text` holds nothing but white space (as collapseWhitespace counts it).
bool isBlank(std::string_view text);

// `text` on one line: every run of white space (tabs, line breaks and Unicode spaces
// included) becomes one space, with none at either end. Expects valid UTF-8.
std::string collapseWhitespace(std::string_view text);

// The text of the page's first <title>, with character references decoded and white space
// collapsed; empty when there is none. Expects valid UTF-8.
std::string htmlTitle(std::string_view html);

// The words that a browser would show of the page: markup, comments, scripts and styles
// taken out, character references decoded, white space collapsed. The title comes first
// unless the shown text already begins with it. Expects valid UTF-8.
std::string htmlText(std::string_view html);

// What is shown of a body that is not the service's answer: htmlText for a page, else the
// body with its white space collapsed. Control characters are left for the caller to
// replace. Expects valid UTF-8.
std::string readableAnswer(std::string_view body, std::string_view contentType);

}  // namespace vantorel
