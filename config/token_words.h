// What the user reads about a token that the token rule refuses: each place where a token is
// entered, shown or sent says it in its own words, all of them here.
#pragma once

#include <string>

#include "config/settings.h"

namespace vantorel {

// Where a token fault is told.
enum class TokenFaultPlace {
  kSync,          // a sync run refuses the stored token; Configure Sync Token… mends it
  kSetToken,      // --set-token refuses the first line of standard input
  kStatus,        // --status describes the stored token, after "Token: "
  kStatusRemedy,  // --status says what --set-token would do about it: "store one" and so on
  kTokenDialog,   // the tray's token dialog refuses the pasted text
};

// The words for `fault` at `place`. `connectPage` is the page a token is copied from, for the
// places that send the user there. Empty for the dialog's kEmpty: nothing pasted closes the
// dialog without a word. Every fault has its text at every place: a switch without a default
// for each, so that the compiler names a new fault that is not yet worded.
std::string tokenFaultText(TokenFault fault, TokenFaultPlace place,
                           const std::string& connectPage = {});

}  // namespace vantorel
