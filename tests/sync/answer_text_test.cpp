// What a person reads of an answer that is not the service's JSON.
#include "sync/answer_text.h"

#include <gtest/gtest.h>

#include "sync/ingest_answer.h"

namespace vantorel {
namespace {

TEST(AnswerText, PagesAndTextsReadAsTheirWords) {
  const struct {
    const char* name;
    std::string body;
    std::string contentType;
    std::string shown;
  } cases[] = {
      {"plain text on several lines", "Bad\tGateway\r\n\r\n  (upstream)\n", "text/plain",
       "Bad Gateway (upstream)"},
      {"Unicode spaces and separators", "a\u00A0\u00A0b\u2028c\u3000d", "", "a b c d"},
      {"nginx's error page",
       "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
       "Gateway</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n",
       "text/html", "502 Bad Gateway nginx/1.22.1"},
      {"a title the text does not repeat",
       "<!doctype html><title>Maintenance</title><p>Back at 14:00 UTC.</p>", "",
       "Maintenance Back at 14:00 UTC."},
      {"scripts, styles and comments are not words",
       "<html><head><style>p{color:red}</style><script>var a = '<p>';</script></head><body><!-- "
       "<p>hidden</p> --><p>shown</p><SCRIPT type=x>x()</SCRIPT></body></html>",
       "", "shown"},
      {"character references",
       "<html><p>Tom &amp; Jerry &lt;3 &#39;x&#x27; &quot;q&quot; &hellip; &bogus; &#0;</p></html>",
       "", "Tom & Jerry <3 'x' \"q\" \u2026 &bogus; \uFFFD"},
      {"a quoted '>' inside a tag", "<html><a title=\"a > b\" href='x'>link</a></html>", "",
       "link"},
      {"an unclosed tag ends the text", "<html><p>start <span", "", "start"},
      {"markup in a text/plain body stays", "<b>bold</b>", "text/plain", "<b>bold</b>"},
      {"XHTML by its type", "<p>x</p>", "application/xhtml+xml; charset=utf-8", "x"},
      {"a page after a byte-order mark", "\xEF\xBB\xBF  <HTML><BODY>Hi</BODY></HTML>", "", "Hi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readableAnswer(c.body, c.contentType), c.shown) << c.name;
  }
}

TEST(AnswerText, OnlyJsonIsTheServicesAnswer) {
  const struct {
    std::optional<std::string> body;
    bool service;
  } cases[] = {
      {std::nullopt, true},
      {"", true},
      {" \r\n\t", true},
      {"null", true},
      {"0", true},
      {"\"stored\"", true},
      {"[]", true},
      {R"({"inserted":{"daily":1}})", true},
      {R"({"inserted":{"daily":-1e9994}})", true},  // beyond the double range, still JSON
      {std::string(100000, '[') + std::string(100000, ']'), true},  // deep, still JSON
      {"<html></html>", false},
      {"OK", false},
      {R"({"inserted":{"daily":14)", false},  // cut short
      {"null null", false},
      {std::string("{}\0", 3), false},
      {"\xEF\xBB\xBF \xE3\x80\x80", true},  // a byte-order mark and an ideographic space
      {"\xE2\x80", false},                  // a space's first two bytes, cut short
      {"\xE2\x80 {}", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isServiceAnswer(c.body), c.service) << (c.body ? c.body->substr(0, 40) : "(none)");
  }
}

TEST(AnswerText, WhatAnsweredIsNamedWithItsHost) {
  const std::string tail =
      ". Nothing was recorded as synced. Check apiUrl, and whether this network wants a sign-in "
      "in the browser first.";
  const struct {
    std::string body;
    std::string contentType;
    std::string what;
  } cases[] = {
      {"<html><head><title>Hotel\nWi-Fi</title></head><body>Room</body></html>", "text/html",
       "an HTML page titled \u201CHotel Wi-Fi\u201D"},
      {"<html><body><h1>Sign in</h1></body></html>", "",
       "an HTML page that begins \u201CSign in\u201D"},
      {"<html><body></body></html>", "", "an HTML page without text"},
      {"\x1B[31mred\n" + std::string(100, 'x'), "text/plain",
       "a text that begins \u201C\uFFFD[31mred " + std::string(71, 'x') + "\u201D"},
      {"bad \xFF bytes", "", "an answer that is not text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notTheServiceMessage("api.example", c.body, c.contentType),
              "The answer from api.example was not the service's: " + c.what + tail);
  }
}

TEST(AnswerText, RedirectsNameWhereTheyPointWithoutQueryOrUser) {
  const std::string move =
      " instead. If the service has moved there, update apiUrl to its new address.";
  const std::string token = "vth_4b1d9e0c77a2f5e8d3c6";
  const struct {
    int status;
    std::string location;
    std::string message;
  } cases[] = {
      {301, "https://new.example/api/ingest",
       "Server returned HTTP 301. It points to https://new.example/api/ingest" + move},
      {308, "https://user:pw@new.example:8443/v2/api/ingest?token=x#f",
       "Server returned HTTP 308. It points to https://new.example:8443/v2/api/ingest" + move},
      {302, "https://new.example/" + token + "/api",
       "Server returned HTTP 302. It points to https://new.example/[sync token]/api" + move},
      // Nothing readable to point to: the body, as for any status.
      {307, "", "Server returned HTTP 307. moved"},
      {303, "::not a url", "Server returned HTTP 303. moved"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusMessage(c.status, std::string("moved"), false, "text/plain", c.location, token),
              c.message)
        << c.location;
  }
}

}  // namespace
}  // namespace vantorel
