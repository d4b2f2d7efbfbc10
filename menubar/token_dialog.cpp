// AppDelegate's token dialog: a masked field, the pairing details, then a manual sync.
#include "config/pairing.h"
#include "config/unicode.h"
#include "menubar/app_delegate.h"
#include "sync/sync_error.h"

namespace vantorel {
namespace {

constexpr const char* kSaveFailed = "Could not save the token";

}  // namespace

void AppDelegate::configureToken() {
  AlertSpec dialog;
  dialog.message = "Connect Vantorel Helper";
  dialog.informativeText = "Paste the Helper sync token from " + pageUrl("/connect") +
                           ".\nIt only writes your own summaries to your own account.";
  dialog.buttons = {"Save", "Cancel"};
  dialog.field = MaskedField{std::string(menu_text::kTokenPrefix) + "\u2026"};
  const AlertResponse response = ui_.runModal(dialog);
  if (response.button != 0) return;

  const std::string token = trimWhitespaceAndNewlines(response.fieldText);
  if (token.empty()) return;
  // A line break or other control character inside would split the upload's header.
  if (hasControlCharacters(token)) {
    ui_.runModal({kSaveFailed,
                  "The pasted text contains control characters, so it is not a sync token. "
                  "Copy the token again from " +
                      pageUrl("/connect") + ".",
                  AlertStyle::warning,
                  {},
                  {}});
    return;
  }
  if (storeToken(token)) syncNow(true);
}

bool AppDelegate::storeToken(const std::string& token) {
  try {
    // Waits while a sync run records lastSync, so neither write undoes the other.
    storePairedToken(settings_.configFile, token, settings_.defaultApiUrl);
    return true;
  } catch (const std::exception& error) {
    ui_.runModal({kSaveFailed, describeError(error), AlertStyle::warning, {}, {}});
    return false;
  }
}

}  // namespace vantorel
