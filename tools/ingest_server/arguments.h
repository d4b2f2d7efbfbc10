// The dev server's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/ingest_server/ingest_server.h"

namespace vantorel::devserver {

struct Arguments {
  ServerOptions server;
  bool dump = false;  // print what --db holds and exit
  bool help = false;
};

// The usage text, ending in a newline.
std::string usageText();

// Parses the arguments after the program name. Returns the arguments, or the first problem
// as a one-line text. The token comes from --token or the first line of --token-file; it is
// required unless --dump or --help is given.
struct ParseResult {
  std::optional<Arguments> arguments;
  std::string problem;
};
ParseResult parseArguments(const std::vector<std::string>& args);

// "STATUS[:BODY]" with a status from 100 to 599; nullopt otherwise.
std::optional<FixedAnswer> parseFixedAnswer(const std::string& text);

}  // namespace vantorel::devserver
