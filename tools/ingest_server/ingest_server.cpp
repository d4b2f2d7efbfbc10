// The ingest endpoint over cpp-httplib, and its per-request decision.
#include "tools/ingest_server/ingest_server.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "base/json.h"
#include "tools/ingest_server/document_check.h"

namespace vantorel::devserver {
namespace {

using nlohmann::json;

Answer errorAnswer(int status, const std::string& message) {
  return {status, json({{"error", message}}).dump()};
}

const char* contentTypeOf(const std::string& body) {
  return parseJson(body) ? "application/json" : "text/plain; charset=utf-8";
}

void logLine(const ServerOptions& options, const std::string& line) {
  if (options.log) *options.log << line << std::endl;
}

}  // namespace

Answer handleIngest(const ServerOptions& options, RecordStore& store,
                    const std::string& authorization, const std::string& body) {
  if (options.answer) return {options.answer->status, options.answer->body};
  if (authorization != "Bearer " + options.token) {
    return errorAnswer(401, "missing or wrong bearer token");
  }
  const std::optional<json> document = parseJson(body);
  if (!document) return errorAnswer(400, "the body is not a JSON object");
  if (auto problem = documentProblem(*document)) return errorAnswer(400, *problem);
  const InsertCounts counts = store.store(*document);
  return {
      200,
      json({{"inserted",
             {{"daily", counts.daily}, {"sleep", counts.sleep}, {"workouts", counts.workouts}}}})
          .dump()};
}

IngestDevServer::IngestDevServer(ServerOptions options)
    : options_(std::move(options)), store_(options_.dbPath) {
  if (options_.token.empty()) throw std::runtime_error("the token must not be empty");
  if (options_.certFile.empty() != options_.keyFile.empty()) {
    throw std::runtime_error("TLS needs both a certificate and a key");
  }
  if (!options_.certFile.empty()) {
    server_ =
        std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
  installRoutes();
  port_ = options_.port == 0
              ? server_->bind_to_any_port(options_.host)
              : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
}

IngestDevServer::~IngestDevServer() { stop(); }

void IngestDevServer::installRoutes() {
  server_->set_payload_max_length(options_.maxBody);
  // The body is read here rather than by cpp-httplib, whose size limit holds for a body with
  // a Content-Length but not for a chunked one.
  server_->Post("/api/ingest", [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& read) {
    const std::optional<std::string> body = readCapped(read);
    Answer answer;
    if (!body || response.status == 413) {
      answer = errorAnswer(413, tooLarge());
    } else {
      try {
        answer = handleIngest(options_, store_, request.get_header_value("Authorization"), *body);
      } catch (const std::exception& error) {
        answer = errorAnswer(500, error.what());
      }
    }
    response.status = answer.status;
    response.set_content(answer.body, contentTypeOf(answer.body));
    logLine(options_, "POST /api/ingest " + std::to_string(answer.status) + " " + answer.body);
  });
  // Refusals that cpp-httplib makes itself (413, 404, 400) get a JSON error too.
  const httplib::Server::HandlerWithResponse onError = [this](const httplib::Request& request,
                                                              httplib::Response& response) {
    const bool fixed = options_.answer && options_.answer->status == response.status;
    if (!response.body.empty() || fixed) return httplib::Server::HandlerResponse::Unhandled;
    std::string message = "HTTP " + std::to_string(response.status);
    if (response.status == 413) {
      message = tooLarge();
    } else if (response.status == 404) {
      message = "nothing here; uploads go to POST /api/ingest";
    }
    response.set_content(errorAnswer(response.status, message).body, "application/json");
    logLine(options_, request.method + " " + request.path + " " + std::to_string(response.status));
    return httplib::Server::HandlerResponse::Handled;
  };
  server_->set_error_handler(onError);
}

std::string IngestDevServer::tooLarge() const {
  return "the body is larger than " + std::to_string(options_.maxBody) + " bytes";
}

std::optional<std::string> IngestDevServer::readCapped(const httplib::ContentReader& read) const {
  std::string body;
  bool over = false;
  std::size_t drained = 0;
  read([&](const char* data, std::size_t length) {
    if (!over && body.size() + length <= options_.maxBody) {
      body.append(data, length);
      return true;
    }
    // The rest is read and dropped, so that the client, still sending, gets to read the
    // answer instead of a reset; a body that goes on past kDrainLimit is cut off.
    over = true;
    body.clear();
    drained += length;
    return drained <= kDrainLimit;
  });
  if (over) return std::nullopt;
  return body;
}

void IngestDevServer::start() {
  if (listener_.joinable()) return;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  listener_ = std::thread([this, ended] {
    server_->listen_after_bind();
    ended->store(true);
  });
  // A listener that fails at once never runs; do not wait for it then.
  while (!server_->is_running() && !ended->load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void IngestDevServer::stop() {
  server_->stop();
  if (listener_.joinable()) listener_.join();
}

std::string IngestDevServer::baseUrl() const {
  const char* scheme = options_.certFile.empty() ? "http" : "https";
  return std::string(scheme) + "://" + options_.host + ":" + std::to_string(port_);
}

}  // namespace vantorel::devserver
