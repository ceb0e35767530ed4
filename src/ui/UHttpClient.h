#pragma once

#include <atomic>
#include <string>

// The answer of one HTTP request.
struct THttpResult {
  bool Ok = false;    // a 2xx answer arrived
  int Status = 0;     // the HTTP status, 0 when none arrived
  std::string Body;   // the answer's body as sent
  std::string Error;  // why it failed, for the user
};

// Sends one request (http or https only) and waits for its answer, at most timeoutMs,
// in an event loop of the calling thread, which may be a worker. With stop set, the
// request is abandoned soon after *stop turns true. body is sent when not empty.
THttpResult HttpRequest(const std::string& method, const std::string& url, const std::string& contentType,
                        const std::string& body, int timeoutMs, const std::atomic<bool>* stop = nullptr);
