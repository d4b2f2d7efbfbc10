// The words for each token fault at each place, exactly as the user reads them.
#include "config/token_words.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(TokenWords, EachFaultAtEachPlaceReadsAsWritten) {
  const std::string page = "https://vantorel.example/connect";
  using enum TokenFault;
  using enum TokenFaultPlace;
  const struct {
    TokenFault fault;
    TokenFaultPlace place;
    std::string text;
  } cases[] = {
      {kEmpty, kSync, "No sync token configured. Use Configure Sync Token\u2026 first."},
      {kNotPlainText, kSync,
       "The sync token contains control characters. Use Configure Sync Token\u2026 to paste it "
       "again."},
      {kTooLong, kSync,
       "The sync token is longer than 4096 bytes. Use Configure Sync Token\u2026 to paste it "
       "again."},
      {kEmpty, kSetToken, "standard input held no token on its first line."},
      {kNotPlainText, kSetToken,
       "the text contains control characters or is not UTF-8, so it is not a sync token. Copy "
       "the token again from https://vantorel.example/connect."},
      {kTooLong, kSetToken,
       "the first line of standard input is longer than 4096 bytes, so it is not a sync token. "
       "Copy the token again from https://vantorel.example/connect."},
      {kEmpty, kStatus, "not configured"},
      {kNotPlainText, kStatus, "configured, but it contains control characters"},
      {kTooLong, kStatus, "configured, but it is longer than 4096 bytes"},
      {kEmpty, kStatusRemedy, "store one"},
      {kNotPlainText, kStatusRemedy, "store it again"},
      {kTooLong, kStatusRemedy, "store it again"},
      // Nothing pasted: the dialog closes without a word.
      {kEmpty, kTokenDialog, ""},
      {kNotPlainText, kTokenDialog,
       "The pasted text contains control characters, so it is not a sync token. Copy the token "
       "again from https://vantorel.example/connect."},
      {kTooLong, kTokenDialog,
       "The pasted text is longer than 4096 bytes, so it is not a sync token. Copy the token "
       "again from https://vantorel.example/connect."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokenFaultText(c.fault, c.place, page), c.text)
        << "fault " << static_cast<int>(c.fault) << " at place " << static_cast<int>(c.place);
  }
}

}  // namespace
}  // namespace vantorel
