// Plain words out of an answer body: white space folded, HTML markup taken out.
#include "sync/answer_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/text.h"

namespace vantorel {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    if (startsWithNoCase(text.substr(at), needle)) return at;
  }
  return std::string_view::npos;
}

// The length in bytes of the white-space character at `text[at]`, or 0: Unicode white
// space and line breaks (whitespaceLengthAt), and a byte-order mark.
std::size_t whitespaceLength(std::string_view text, std::size_t at) {
  if (at < text.size() && text.substr(at, 3) == "\xEF\xBB\xBF") return 3;  // U+FEFF
  return whitespaceLengthAt(text, at);
}

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point of a numeric reference's digits ("#39", "#x27"); nullopt when malformed.
std::optional<std::uint32_t> numericReference(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = asciiLower(name[1]) == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && asciiLower(c) >= 'a' && asciiLower(c) <= 'f') digit = asciiLower(c) - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Decodes the character reference at `html[at]` (which is '&') into `out`; returns the bytes
// it took, or 0 when it is not one this decoder knows (then the '&' stands for itself).
std::size_t decodeReference(std::string_view html, std::size_t at, std::string& out) {
  // Only as far as the longest reference it knows: a search to the end at every '&' would
  // make a page of ampersands cost the square of its size.
  constexpr std::size_t kLongest = 10;
  const std::size_t found = html.substr(at, kLongest + 1).find(';');
  if (found == std::string_view::npos) return 0;
  const std::size_t semicolon = at + found;
  const std::string_view name = html.substr(at + 1, semicolon - at - 1);
  static const struct {
    std::string_view name;
    std::uint32_t code;
  } kNamed[] = {{"amp", '&'},       {"lt", '<'},    {"gt", '>'},       {"quot", '"'},
                {"apos", '\''},     {"nbsp", 0xA0}, {"mdash", 0x2014}, {"ndash", 0x2013},
                {"hellip", 0x2026}, {"copy", 0xA9}, {"rsquo", 0x2019}, {"lsquo", 0x2018}};
  for (const auto& named : kNamed) {
    if (name == named.name) {
      appendUtf8(out, named.code);
      return semicolon - at + 1;
    }
  }
  if (const auto code = numericReference(name)) {
    appendUtf8(out, *code);
    return semicolon - at + 1;
  }
  return 0;
}

// The end of the tag that begins at `html[at]` (just past its '>'), quoted attribute values
// included; the end of the text when it never closes.
std::size_t tagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// True when an element named `name` opens at `html[at]`: "<name" followed by white space,
// "/" or ">".
bool opens(std::string_view html, std::size_t at, std::string_view name) {
  const std::size_t after = at + 1 + name.size();
  if (!startsWithNoCase(html.substr(at + 1), name) || after >= html.size()) return false;
  const char c = html[after];
  return c == '>' || c == '/' || c == ' ' || (c >= '\t' && c <= '\r');
}

// Where the text after an element whose content is not shown resumes: past "</name...>".
std::size_t pastClosing(std::string_view html, std::size_t at, std::string_view name) {
  const std::size_t close = findNoCase(html, std::string("</") + std::string(name), at + 1);
  return close == std::string_view::npos ? html.size() : tagEnd(html, close);
}

// The page's text with markup replaced by spaces; the content of the elements in `hidden`
// (and comments) left out.
std::string shownText(std::string_view html) {
  static constexpr std::string_view kHidden[] = {"script", "style", "title", "template"};
  std::string out;
  out.reserve(html.size());
  for (std::size_t at = 0; at < html.size();) {
    const char c = html[at];
    if (c == '&') {
      const std::size_t taken = decodeReference(html, at, out);
      if (taken > 0) {
        at += taken;
        continue;
      }
    } else if (c == '<' && html.substr(at, 4) == "<!--") {
      const std::size_t end = html.find("-->", at + 4);
      at = end == std::string_view::npos ? html.size() : end + 3;
      out += ' ';
      continue;
    } else if (c == '<' && at + 1 < html.size()) {
      const char next = html[at + 1];
      const bool tag = next == '/' || next == '!' || next == '?' ||
                       (asciiLower(next) >= 'a' && asciiLower(next) <= 'z');
      if (tag) {
        const auto hidden =
            std::find_if(std::begin(kHidden), std::end(kHidden),
                         [&](std::string_view name) { return opens(html, at, name); });
        at = hidden != std::end(kHidden) ? pastClosing(html, at, *hidden) : tagEnd(html, at);
        out += ' ';
        continue;
      }
    }
    out += c;
    ++at;
  }
  return out;
}

std::string decodeReferences(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t taken = text[at] == '&' ? decodeReference(text, at, out) : 0;
    if (taken > 0) {
      at += taken;
    } else {
      out += text[at++];
    }
  }
  return out;
}

}  // namespace

bool looksLikeHtml(std::string_view body, std::string_view contentType) {
  const std::size_t typeStart = contentType.find_first_not_of(" \t");
  const std::string_view type =
      typeStart == std::string_view::npos ? std::string_view() : contentType.substr(typeStart);
  if (startsWithNoCase(type, "text/html") || startsWithNoCase(type, "application/xhtml+xml")) {
    return true;
  }
  std::size_t at = 0;
  while (const std::size_t space = whitespaceLength(body, at)) at += space;
  const std::string_view start = body.substr(at);
  return startsWithNoCase(start, "<!doctype html") || startsWithNoCase(start, "<html");
}

bool isBlank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t space = whitespaceLength(text, at);
    if (space == 0) return false;
    at += space;
  }
  return true;
}

std::string collapseWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t space = whitespaceLength(text, at)) {
      pendingSpace = !out.empty();
      at += space;
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    out += text[at++];
  }
  return out;
}

std::string htmlTitle(std::string_view html) {
  for (std::size_t at = findNoCase(html, "<title", 0); at != std::string_view::npos;
       at = findNoCase(html, "<title", at + 1)) {
    if (!opens(html, at, "title")) continue;
    const std::size_t start = tagEnd(html, at);
    const std::size_t close = findNoCase(html, "</title", start);
    const std::string_view inside =
        html.substr(start, close == std::string_view::npos ? html.size() - start : close - start);
    return collapseWhitespace(decodeReferences(inside));
  }
  return {};
}

std::string htmlText(std::string_view html) {
  const std::string title = htmlTitle(html);
  const std::string text = collapseWhitespace(shownText(html));
  if (title.empty() || text.starts_with(title)) return text;
  return text.empty() ? title : title + " " + text;
}

std::string readableAnswer(std::string_view body, std::string_view contentType) {
  return looksLikeHtml(body, contentType) ? htmlText(body) : collapseWhitespace(body);
}

}  // namespace vantorel
