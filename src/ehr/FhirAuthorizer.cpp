/*
 * Produces the Authorization header for FHIR requests from a token file or a token endpoint. With
 * smart, Headers calls AskForToken when the token is missing or near its end; that finds the
 * endpoint with TokenUrl, has ClientAssertion sign a short-lived JWT with the key file, posts it
 * and keeps token_ and expires_. Later calls reuse them until Forget empties token_. Discovery and
 * token requests use the same HttpsClient as the FHIR requests, but go straight to it, without the
 * header made here.
 */
#include "ehr/FhirAuthorizer.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "ehr/EhrError.h"
#include "ehr/FhirClient.h"
#include "ehr/FhirJson.h"
#include "ehr/PrivateFile.h"
#include "shell/RandomBytes.h"
#include "shell/UrlText.h"

namespace tessel {

namespace {

constexpr auto kAssertionLife = std::chrono::minutes(5);
constexpr auto kRenewBefore = std::chrono::minutes(1);

EhrError Refused(const std::string& why) {
  return EhrError(EhrError::Cause::Refused, why);
}

// EVP_EncodeBlock writes whole groups of four characters and a closing null, hence the + 1. For 16
// bytes the buffer has 25 characters, 24 of them text, and without the two padding signs 22
// remain, as a JWT wants it.
std::string Base64Url(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  while (!text.empty() && text.back() == '=')
    text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

// Takes the oldest error of the queue and empties the rest, so a later failure cannot report a
// leftover of this one.
std::string OpenSslReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (!code) return "no reason given";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The private-file check runs before the file is opened. A file that cannot be opened leaves key
// null and ends in the same error as one without a PEM key.
Key ReadKey(const std::string& path) {
  CheckPrivateFile(path, "key file");
  std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
  Key key(file ? PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) throw Refused("The key file " + path + " holds no private key: " + OpenSslReason());
  return key;
}

// The JWS algorithm of a key: ES384 for EC P-384, RS384 for RSA; none for another.
std::string AlgorithmOf(EVP_PKEY* key) {
  // RSA is taken at any size, EC only on P-384, since the name ES384 fixes the curve; a P-256 key
  // ends in the empty answer, which ClientAssertion turns into an error.
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) return "RS384";
  char curve[64] = {};
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_EC &&
      EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, curve, sizeof curve,
                                     nullptr) == 1 &&
      std::string_view(curve) == "secp384r1")
    return "ES384";
  return {};
}

// The signature of input by key with SHA-384; for EC, as JWS has it: r and s of 48 bytes each.
std::string Sign(EVP_PKEY* key, const std::string& input, bool ec) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  std::size_t size = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(input.data());
  // The first EVP_DigestSign, with no buffer, only tells the largest size a signature can have;
  // the second one signs and sets the true size, which for EC can be smaller.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha384(), nullptr, key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &size, data, input.size()) != 1)
    throw Refused("The client assertion cannot be signed: " + OpenSslReason());
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                     input.size()) != 1)
    throw Refused("The client assertion cannot be signed: " + OpenSslReason());
  signature.resize(size);
  if (!ec) return signature;
  // d2i_ECDSA_SIG moves the pointer it is given past what it read, so it gets one of its own.
  const auto* der = reinterpret_cast<const unsigned char*>(signature.data());
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> parsed(
      d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(signature.size())), ECDSA_SIG_free);
  if (!parsed) throw Refused("The client assertion cannot be signed: " + OpenSslReason());
  // The DER form drops leading zeros, JWS does not: an r of 47 bytes is padded with one zero byte
  // in front, so s starts at byte 48 whatever the numbers are.
  std::string raw(96, '\0');
  auto* out = reinterpret_cast<unsigned char*>(raw.data());
  if (BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), out, 48) != 48 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), out + 48, 48) != 48)
    throw Refused("The client assertion cannot be signed: " + OpenSslReason());
  return raw;
}

// What a refusing token endpoint said, "invalid_client: the assertion expired".
std::string SaidBy(const HttpsAnswer& answer) {
  const nlohmann::json said = nlohmann::json::parse(answer.body, nullptr, false);
  const std::string error = JsonText(said, "error");
  if (error.empty()) return "HTTP " + std::to_string(answer.status);
  const std::string description = JsonText(said, "error_description");
  return description.empty() ? error : error + ": " + description;
}

// The cast matters where char is signed: bytes from 0x80 up would compare as negative and be taken
// for control characters.
bool OneWord(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; });
}

}  // namespace

FhirAuthorizer::FhirAuthorizer(const TFhirOption& option, HttpsClient& http)
    : option_(option), http_(http) {
  const std::string& auth = option_.Auth;
  if (auth != "smart" && auth != "token" && auth != "mtls" && !auth.empty())
    throw Refused("The setting Auth=" + auth + " in [FHIR] is none of smart, mtls or token.");
  const auto needed = [](const std::string& value, const char* name) {
    if (value.empty()) throw Refused(std::string("Set ") + name + " in the [FHIR] section.");
  };
  if (auth == "smart") {
    needed(option_.ClientID, "ClientID");
    needed(option_.KeyFile, "KeyFile");
  }
  if (auth == "token") needed(option_.TokenFile, "TokenFile");
  if (auth == "mtls") needed(option_.CertFile, "CertFile");
}

std::vector<std::string> FhirAuthorizer::Headers() {
  if (option_.Auth == "token") {
    if (token_.empty()) token_ = ReadPrivateFile(option_.TokenFile, "token file");
  } else if (option_.Auth == "smart") {
    // A token asked for at 12:00:00 that lives 300 seconds is renewed from 12:04:00 on, so it does
    // not run out on the way. One that lives a minute or less is asked anew for each request.
    if (token_.empty() || Clock::now() + kRenewBefore >= expires_) AskForToken();
  } else {
    return {};
  }
  // A token is one word: a line end in it would end the header.
  if (!OneWord(token_)) {
    const std::string from = option_.Auth == "token" ? "The token file " + option_.TokenFile
                                                     : "The token endpoint's token";
    token_.clear();
    throw Refused(from + " holds more than one word, which is no bearer token.");
  }
  return {"Authorization: Bearer " + token_};
}

std::string FhirAuthorizer::TokenUrl() {
  if (!option_.TokenURL.empty()) return option_.TokenURL;
  if (!tokenUrl_.empty()) return tokenUrl_;
  const std::string url = FhirBaseOf(option_.BaseURL) + "/.well-known/smart-configuration";
  const HttpsAnswer answer = http_.Send("GET", url, {"Accept: application/json"}, {});
  const nlohmann::json said = nlohmann::json::parse(answer.body, nullptr, false);
  // Kept only when found: after a failure tokenUrl_ stays empty and the next call asks the server
  // again.
  tokenUrl_ = answer.status == 200 ? JsonText(said, "token_endpoint") : std::string();
  if (tokenUrl_.empty()) {
    throw Refused("The FHIR server names no token endpoint at " + url + " (HTTP " +
                  std::to_string(answer.status) + "): set TokenURL in [FHIR].");
  }
  return tokenUrl_;
}

std::string FhirAuthorizer::ClientAssertion(const std::string& tokenUrl) {
  // Read for each assertion and freed on return, so the key is not held between tokens and a
  // replaced file counts from the next one.
  const Key key = ReadKey(option_.KeyFile);
  const std::string algorithm = AlgorithmOf(key.get());
  if (algorithm.empty()) {
    throw Refused("The key file " + option_.KeyFile +
                  " holds neither an EC P-384 nor an RSA key, which ES384 and RS384 need.");
  }
  nlohmann::json header = {{"alg", algorithm}, {"typ", "JWT"}};
  if (!option_.KeyID.empty()) header["kid"] = option_.KeyID;
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch());
  const nlohmann::json claims = {{"iss", option_.ClientID},
                                 {"sub", option_.ClientID},
                                 {"aud", tokenUrl},
                                 {"exp", (now + kAssertionLife).count()},
                                 {"jti", RandomHex(16)}};
  // The signature covers the encoded text itself, so the very string that was signed must be sent
  // in front of it.
  const std::string input = Base64Url(header.dump()) + "." + Base64Url(claims.dump());
  return input + "." + Base64Url(Sign(key.get(), input, algorithm == "ES384"));
}

void FhirAuthorizer::AskForToken() {
  const std::string url = TokenUrl();
  std::string form = "grant_type=client_credentials";
  if (!option_.Scope.empty()) form += "&scope=" + PercentEncoded(option_.Scope);
  form += "&client_assertion_type=" +
          PercentEncoded("urn:ietf:params:oauth:client-assertion-type:jwt-bearer") +
          "&client_assertion=" + PercentEncoded(ClientAssertion(url));
  // Taken before the request, so the time the request needs counts against the token's life and
  // expires_ errs on the early side.
  const auto asked = Clock::now();
  const HttpsAnswer answer = http_.Send(
      "POST", url, {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"},
      form);
  const nlohmann::json said = nlohmann::json::parse(answer.body, nullptr, false);
  const std::string granted = JsonText(said, "access_token");
  if (answer.status != 200 || granted.empty()) {
    throw EhrError(EhrError::Cause::Unreachable, "The FHIR server's token endpoint " + url +
                                                     " refused the client " + option_.ClientID +
                                                     ": not authorized (" + SaidBy(answer) + ").");
  }
  token_ = granted;
  // Without a whole number in expires_in the token counts as living 300 seconds, so it is renewed
  // after 240.
  const long life = said.contains("expires_in") && said["expires_in"].is_number_integer()
                        ? said["expires_in"].get<long>()
                        : 300;
  expires_ = asked + std::chrono::seconds(life);
}

}  // namespace tessel
