// The token rule's words, one switch per place.
#include "config/token_words.h"

namespace vantorel {
namespace {

std::string tooLongBytes() { return "longer than " + std::to_string(kMaxTokenBytes) + " bytes"; }

std::string syncWords(TokenFault fault) {
  switch (fault) {
    case TokenFault::kEmpty:
      return "No sync token configured. Use Configure Sync Token\u2026 first.";
    case TokenFault::kNotPlainText:
      // A control character would break the header apart; it never goes on the wire.
      return "The sync token contains control characters. Use Configure Sync Token\u2026 to "
             "paste it again.";
    case TokenFault::kTooLong:
      break;
  }
  return "The sync token is " + tooLongBytes() +
         ". Use Configure Sync Token\u2026 to paste it again.";
}

std::string setTokenWords(TokenFault fault, const std::string& connectPage) {
  switch (fault) {
    case TokenFault::kEmpty:
      return "standard input held no token on its first line.";
    case TokenFault::kNotPlainText:
      // Repairing would store a different token; a control character would split the
      // upload's header.
      return "the text contains control characters or is not UTF-8, so it is not a sync "
             "token. Copy the token again from " +
             connectPage + ".";
    case TokenFault::kTooLong:
      break;
  }
  return "the first line of standard input is " + tooLongBytes() +
         ", so it is not a sync token. Copy the token again from " + connectPage + ".";
}

std::string statusWords(TokenFault fault) {
  switch (fault) {
    case TokenFault::kEmpty:
      return "not configured";
    case TokenFault::kNotPlainText:
      return "configured, but it contains control characters";
    case TokenFault::kTooLong:
      break;
  }
  return "configured, but it is " + tooLongBytes();
}

std::string statusRemedyWords(TokenFault fault) {
  switch (fault) {
    case TokenFault::kEmpty:
      return "store one";
    case TokenFault::kNotPlainText:
    case TokenFault::kTooLong:
      break;
  }
  return "store it again";
}

std::string dialogWords(TokenFault fault, const std::string& connectPage) {
  switch (fault) {
    case TokenFault::kEmpty:
      return {};
    case TokenFault::kNotPlainText:
      // A line break or other control character inside would split the upload's header.
      return "The pasted text contains control characters, so it is not a sync token. Copy the "
             "token again from " +
             connectPage + ".";
    case TokenFault::kTooLong:
      break;
  }
  // The field's own limit leaves room for white space around the longest token.
  return "The pasted text is " + tooLongBytes() +
         ", so it is not a sync token. Copy the token again from " + connectPage + ".";
}

}  // namespace

std::string tokenFaultText(TokenFault fault, TokenFaultPlace place,
                           const std::string& connectPage) {
  switch (place) {
    case TokenFaultPlace::kSync:
      return syncWords(fault);
    case TokenFaultPlace::kSetToken:
      return setTokenWords(fault, connectPage);
    case TokenFaultPlace::kStatus:
      return statusWords(fault);
    case TokenFaultPlace::kStatusRemedy:
      return statusRemedyWords(fault);
    case TokenFaultPlace::kTokenDialog:
      break;
  }
  return dialogWords(fault, connectPage);
}

}  // namespace vantorel
