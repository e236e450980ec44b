/*
 * Sends a blocking HTTP request through libcurl and hands back the answer, or throws an EhrError
 * that tells a setting to change from a server that is away. Send checks the address, takes or
 * makes the pair of curl handles, sets the options afresh and drives the transfer in a loop that
 * also watches the cancel descriptor. Two callbacks fill the answer as bytes arrive. The handles
 * outlive a successful Send so that its connection can serve the next one, while a failed or
 * cancelled transfer throws them away.
 */
#include "ehr/HttpsClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <mutex>

#include "ehr/EhrError.h"
#include "ehr/PrivateFile.h"
#include "shell/AsciiText.h"

namespace tessel {

namespace {

// An answer larger than this is no answer of a FHIR server to a result.
constexpr std::size_t kLongestAnswer = 64 * 1024 * 1024;

EhrError Refused(const std::string& why) {
  return EhrError(EhrError::Cause::Refused, why);
}
EhrError Unreachable(const std::string& why) {
  return EhrError(EhrError::Cause::Unreachable, why);
}

// libcurl's global setup must come before its other calls, and not every libcurl lets threads run
// it at once: the first client made runs it, and others wait until it is done.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
  std::string scheme, host;
};

// Reads the address with libcurl's own URL parser, so that the check in Send sees the host as the
// transfer will. Text without a scheme is refused. The strings are freed before the throw; freeing
// null does nothing.
UrlParts PartsOf(const std::string& url) {
  CURLU* parsed = curl_url();
  UrlParts parts;
  char* scheme = nullptr;
  char* host = nullptr;
  const bool read = parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (read) parts = {LowerAscii(scheme), LowerAscii(host)};
  curl_free(scheme);
  curl_free(host);
  curl_url_cleanup(parsed);
  if (!read) throw Refused("The address " + url + " is no URL.");
  return parts;
}

bool Loopback(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// libcurl takes a return value other than the byte count as a failure and ends the transfer, so
// the 0 stops a body before it grows past kLongestAnswer.
std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* answer) {
  std::string& body = static_cast<HttpsAnswer*>(answer)->body;
  if (body.size() + size * count > kLongestAnswer) return 0;
  body.append(data, size * count);
  return size * count;
}

// Gets one header line at a time, the status line and the closing blank line included. Header
// names are compared in lower case because HTTP does not tell their cases apart.
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* answer) {
  const std::string_view line(data, size * count);
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    const std::string name = LowerAscii(line.substr(0, colon));
    const std::string_view value = TrimmedAscii(line.substr(colon + 1));
    auto& told = *static_cast<HttpsAnswer*>(answer);
    if (name == "content-type") told.contentType = std::string(value);
    // Seconds; an HTTP date is read as none, and the back-off holds.
    long seconds = 0;
    // A date starts with a letter, so from_chars fails and retryAfter stays as it was. The wait is
    // capped at an hour: "120" gives 120 s, "7200" gives 3600 s.
    if (name == "retry-after" &&
        std::from_chars(value.data(), value.data() + value.size(), seconds).ec == std::errc() &&
        seconds > 0)
      told.retryAfter = std::chrono::seconds(std::min(seconds, 3600L));
  }
  return size * count;
}

// libcurl's failures as the user can act on them: a setting or certificate to change, or a
// server that is away for now.
EhrError Failure(CURLcode code, const std::string& url, const char* detail) {
  // The detail buffer stays empty when libcurl wrote nothing to it; the general text for the code
  // stands in then.
  const std::string said = *detail ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return Refused("The address " + url + " cannot be used: " + said + ".");
    case CURLE_PEER_FAILED_VERIFICATION:
      return Refused("The certificate of the server at " + url + " does not check: " + said +
                     ". Set CAFile to the authority that signed it.");
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return Refused("A certificate or key file set for " + url + " cannot be used: " + said + ".");
    case CURLE_OPERATION_TIMEDOUT:
      return Unreachable("The server at " + url + " did not answer in time.");
    default:
      return Unreachable("The server at " + url + " cannot be reached: " + said + ".");
  }
}

}  // namespace

struct HttpsClient::Handles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  // The easy handle leaves the multi handle before either is cleaned up, the order libcurl asks
  // for. Either may be null when Send could not make both.
  ~Handles() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

HttpsClient::HttpsClient(HttpsTrust trust, int cancel) : trust_(std::move(trust)), cancel_(cancel) {
  GlobalInit();
  if (!trust_.certFile.empty())
    CheckPrivateFile(trust_.keyFile.empty() ? trust_.certFile : trust_.keyFile, "key file");
}

// Defined here because deleting Handles needs its full definition, which the header does not have.
HttpsClient::~HttpsClient() = default;

void HttpsClient::Drop() {
  handles_.reset();
}

HttpsAnswer HttpsClient::Send(const std::string& method, const std::string& url,
                              const std::vector<std::string>& headers, const std::string& body) {
  const UrlParts parts = PartsOf(url);
  if (parts.scheme != "https" && !(parts.scheme == "http" && Loopback(parts.host))) {
    throw Refused("The address " + url +
                  " is not HTTPS: only a server on this computer is spoken to in plain HTTP.");
  }
  if (!handles_) {
    handles_ = std::make_unique<Handles>();
    handles_->easy = curl_easy_init();
    handles_->multi = curl_multi_init();
    if (!handles_->easy || !handles_->multi) {
      handles_.reset();
      throw Unreachable("HTTP cannot start: libcurl has no memory.");
    }
  }
  CURL* easy = handles_->easy;
  // Clears the previous request's options, so that a POST's body does not carry over to a GET.
  // Open connections survive the reset.
  curl_easy_reset(easy);
  HttpsAnswer answer;
  char detail[CURL_ERROR_SIZE] = {};
  curl_slist* lines = nullptr;
  for (const std::string& header : headers)
    lines = curl_slist_append(lines, header.c_str());
  // A body goes at once: waiting for a 100 Continue costs a round trip, or a second with a
  // server that sends none.
  lines = curl_slist_append(lines, "Expect:");
  const long timeout = static_cast<long>(trust_.timeout.count());
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!trust_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, trust_.caFile.c_str());
  if (!trust_.certFile.empty()) {
    curl_easy_setopt(easy, CURLOPT_SSLCERT, trust_.certFile.c_str());
    curl_easy_setopt(easy, CURLOPT_SSLKEY,
                     (trust_.keyFile.empty() ? trust_.certFile : trust_.keyFile).c_str());
  }
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  // libcurl keeps only a pointer to this list, and likewise to the body set below. Both must stay
  // alive until the transfer is over.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, TakeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, TakeHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer);
  if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  curl_multi_add_handle(handles_->multi, easy);
  CURLcode result = CURLE_OK;
  bool cancelled = false;
  // The first perform starts the request before anything is waited for. Each poll then sleeps
  // until a socket of libcurl or cancel_ has something to tell, for a second at most. cancel_ is
  // watched but not read, so it stays readable and cuts later waits short too.
  for (int running = 1; running;) {
    if (curl_multi_perform(handles_->multi, &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (!running) break;
    curl_waitfd stop{cancel_, CURL_WAIT_POLLIN, 0};
    curl_multi_poll(handles_->multi, &stop, 1, 1000, nullptr);
    if (stop.revents) {
      cancelled = true;
      break;
    }
  }
  // How the transfer itself ended comes only through this queue; the return value of
  // curl_multi_perform speaks for the multi handle.
  if (!cancelled) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(handles_->multi, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
  }
  curl_multi_remove_handle(handles_->multi, easy);
  curl_slist_free_all(lines);
  if (cancelled) {
    handles_.reset();
    throw Unreachable("Stopped before the server at " + url + " answered.");
  }
  if (result != CURLE_OK) {
    // A connection that failed is not used again.
    handles_.reset();
    if (result == CURLE_WRITE_ERROR && answer.body.size() + 1 > kLongestAnswer)
      throw Unreachable("The server at " + url + " answered more than a result's answer can be.");
    throw Failure(result, url, detail);
  }
  // Any status is an answer here: a 404 or a 503 is returned, not thrown, and the caller has to
  // look at it.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace tessel
