// Command-line parsing of the dev server, with no global state.
#include "tools/ingest_server/arguments.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace vantorel::devserver {
namespace {

std::optional<int> parseInt(const std::string& text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> firstLineOf(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string usageText() {
  return "usage: ingest-dev-server (--token TOKEN | --token-file FILE) [--port N] [--host ADDR]\n"
         "                         [--db PATH] [--cert PEM --key PEM] [--answer STATUS[:BODY]]\n"
         "       ingest-dev-server --db PATH --dump\n"
         "\n"
         "A local stand-in for the ingest endpoint: POST /api/ingest with\n"
         "'Authorization: Bearer TOKEN'. It checks the document's shape, stores the records\n"
         "in --db (default: in memory) and answers {\"inserted\":{...}} with the number of new\n"
         "or changed records.\n"
         "\n"
         "  --port N         port to listen on; 0 (the default) picks a free one\n"
         "  --host ADDR      address to listen on (default 127.0.0.1)\n"
         "  --db PATH        SQLite file for the stored records\n"
         "  --cert, --key    serve HTTPS with this PEM certificate and key\n"
         "  --answer S[:B]   answer every upload with status S and body B, storing nothing\n"
         "  --dump           print the records stored in --db and exit\n"
         "\n"
         "Prints 'listening on URL' when ready; stops on SIGINT or SIGTERM.\n";
}

std::optional<FixedAnswer> parseFixedAnswer(const std::string& text) {
  const std::size_t colon = text.find(':');
  const auto status = parseInt(text.substr(0, colon), 100, 599);
  if (!status) return std::nullopt;
  return FixedAnswer{*status, colon == std::string::npos ? "" : text.substr(colon + 1)};
}

ParseResult parseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  bool haveToken = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      parsed.help = true;
      continue;
    }
    if (name == "--dump") {
      parsed.dump = true;
      continue;
    }
    static const char* const kWithValue[] = {"--token", "--token-file", "--port", "--host",
                                             "--db",    "--cert",       "--key",  "--answer"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue)) {
      return {std::nullopt, "unknown argument " + name};
    }
    if (i + 1 >= args.size()) return {std::nullopt, name + " needs a value"};
    const std::string& value = args[++i];
    if (name == "--token") {
      parsed.server.token = value;
      haveToken = true;
    } else if (name == "--token-file") {
      const auto line = firstLineOf(value);
      if (!line) return {std::nullopt, "cannot read the token file " + value};
      parsed.server.token = *line;
      haveToken = true;
    } else if (name == "--port") {
      const auto port = parseInt(value, 0, 65535);
      if (!port) return {std::nullopt, "--port needs a number from 0 to 65535"};
      parsed.server.port = *port;
    } else if (name == "--host") {
      parsed.server.host = value;
    } else if (name == "--db") {
      parsed.server.dbPath = value;
    } else if (name == "--cert") {
      parsed.server.certFile = value;
    } else if (name == "--key") {
      parsed.server.keyFile = value;
    } else {  // --answer
      parsed.server.answer = parseFixedAnswer(value);
      if (!parsed.server.answer) return {std::nullopt, "--answer needs STATUS[:BODY]"};
    }
  }
  if (parsed.help) return {parsed, ""};
  if (parsed.dump && parsed.server.dbPath == ":memory:") {
    return {std::nullopt, "--dump needs --db PATH"};
  }
  if (!parsed.dump && (!haveToken || parsed.server.token.empty())) {
    return {std::nullopt, "a non-empty --token or --token-file is required"};
  }
  if (parsed.server.certFile.empty() != parsed.server.keyFile.empty()) {
    return {std::nullopt, "--cert and --key go together"};
  }
  return {parsed, ""};
}

}  // namespace vantorel::devserver
