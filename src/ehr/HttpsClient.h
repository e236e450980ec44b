#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tessel {

// How a server is reached and trusted.
struct HttpsTrust {
  std::string caFile;  // the authority the server's certificate is checked by, "" for the system's
  std::string certFile;  // this workstation's certificate, for a server that asks for one
  std::string keyFile;   // its key, readable by its owner only
  std::chrono::milliseconds timeout{30000};  // the longest a request takes, connecting included
};

// What a server answered.
struct HttpsAnswer {
  long status = 0;
  std::string body;
  std::string contentType;
  std::chrono::seconds retryAfter{0};  // its Retry-After in seconds, 0 without one
};

// Requests to HTTP servers, one at a time, through libcurl: HTTPS with TLS 1.2 or newer, the
// server's certificate checked against the authority and its host name; plain HTTP only to this
// computer (a loopback address or localhost). Redirects are not followed. A connection is kept
// between requests until Drop. One thread.
class HttpsClient {
 public:
  // cancel: a descriptor that, once readable, cuts every wait short. Connects nowhere yet.
  // Throws EhrError (Refused) when the client certificate's key may be read by others.
  HttpsClient(HttpsTrust trust, int cancel);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // Sends a request and returns the answer, whatever its status. headers: "Name: value" lines.
  // Throws EhrError: Unreachable when the server cannot be reached, answers nothing whole in time
  // or the caller stops; Refused when the URL, the settings or the server's certificate do not
  // allow the request, saying why.
  HttpsAnswer Send(const std::string& method, const std::string& url,
                   const std::vector<std::string>& headers, const std::string& body);
  // Closes what is kept open: the next request connects afresh.
  void Drop();

 private:
  struct Handles;

  const HttpsTrust trust_;
  const int cancel_;
  std::unique_ptr<Handles> handles_;
};

}  // namespace tessel
