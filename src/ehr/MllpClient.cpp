/*
 * Carries HL7 messages to a receiver over a non-blocking socket, plain or in TLS, and collects the
 * framed answer to each. Making an MllpClient connects it: Connect resolves the host, decides from
 * the addresses whether TLS is needed and opens the socket, then Handshake checks the receiver's
 * certificate. Exchange writes a framed message and feeds what arrives to the reader until a whole
 * message comes out. Whenever the socket is not ready, these steps wait in Await, which watches
 * the deadline and the cancel descriptor. MllpLink holds at most one client and makes a new one
 * after a failure.
 */
#include "ehr/MllpClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ehr/EhrError.h"
#include "ehr/PrivateFile.h"

namespace tessel {

namespace {

using Clock = std::chrono::steady_clock;

EhrError Unreachable(const std::string& what) {
  return EhrError(EhrError::Cause::Unreachable, what);
}

EhrError Refused(const std::string& what) {
  return EhrError(EhrError::Cause::Refused, what);
}

// OpenSSL's newest reason, or the system's when it has none.
std::string TlsReason() {
  // With nothing in OpenSSL's queue the failure came from a system call, so errno tells the
  // reason. The queue is emptied so that a leftover entry is not blamed for a later failure.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::strerror(errno);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// An address of another family counts as remote, which makes Connect use TLS.
bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
  }
  return false;
}

struct AddressesFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A write to a connection the receiver closed raises SIGPIPE, which would end the program: it is
// held back in this thread while the write runs, and a SIGPIPE that the write raised is taken.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already waiting is not this write's, so the destructor leaves it pending.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~SigpipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    // The signal is taken while it is still blocked, since restoring the mask first would deliver
    // it. The zero timeout makes sigtimedwait return at once.
    if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec none{0, 0};
      sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t old_;
  bool wasPending_ = false;
};

}  // namespace

// The TLS state of one connection. Members are destroyed in reverse order, so ssl goes before the
// context it was made from.
struct MllpClient::Tls {
  struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };
  std::unique_ptr<SSL_CTX, ContextFree> context;
  std::unique_ptr<SSL, SslFree> ssl;
};

MllpClient::MllpClient(const Hl7Endpoint& endpoint, int cancel)
    : endpoint_(endpoint),
      cancel_(cancel),
      where_(endpoint.host + ":" + std::to_string(endpoint.port)) {
  Connect();
  // The destructor does not run when a constructor throws, so the socket is closed by hand.
  // Connect stands outside the try because it closes its own socket when it fails.
  try {
    if (tls_) Handshake();
  } catch (...) {
    ::close(fd_);
    throw;
  }
}

// The single SSL_shutdown sends the closing notice without waiting for the receiver's, and needs
// the socket still open. SSL_set_fd leaves the descriptor to its owner, so it is closed here.
MllpClient::~MllpClient() {
  if (tls_ && tls_->ssl) {
    SigpipeHeld held;
    SSL_shutdown(tls_->ssl.get());
  }
  ::close(fd_);
}

// The time left is worked out anew on each turn, so signals do not stretch the deadline. When poll
// runs out of time it returns 0, and the next turn finds nothing left and throws. cancel_ is
// looked at before the socket, so a stop wins when both are ready.
void MllpClient::Await(Wait wait, Clock::time_point deadline, const char* doing) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      throw Unreachable("The EHR's receiver " + where_ + " did not " + doing + " within " +
                        std::to_string(endpoint_.answer.count() / 1000) + " s.");
    }
    pollfd fds[2] = {{fd_, static_cast<short>(wait == Wait::Read ? POLLIN : POLLOUT), 0},
                     {cancel_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw Unreachable(std::string("poll: ") + std::strerror(errno));
    if (fds[1].revents) throw Unreachable("Stopped.");
    // An error or a hang-up also sets revents; the caller's next call on the socket then finds out
    // which it was.
    if (fds[0].revents) return;
  }
}

void MllpClient::Connect() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint_.port);
  const int resolved = ::getaddrinfo(endpoint_.host.c_str(), port.c_str(), &hints, &found);
  if (resolved != 0) {
    throw Unreachable("The EHR's receiver " + endpoint_.host +
                      " cannot be found: " + gai_strerror(resolved) + ".");
  }
  const std::unique_ptr<addrinfo, AddressesFree> addresses(found);
  // Plain MLLP needs every address found to be loopback; a single remote one turns TLS on. The
  // loop below connects to this same list, so no second lookup can lead elsewhere.
  bool local = true;
  for (const addrinfo* at = found; at; at = at->ai_next)
    local = local && IsLoopback(at->ai_addr);
  if (!local || !endpoint_.caFile.empty()) {
    tls_ = std::make_unique<Tls>();
  } else if (!endpoint_.certFile.empty()) {
    throw Refused("[HL7] CertFile is set for " + where_ +
                  ", which is reached without TLS: set CAFile to the receiver's certificate "
                  "authority, or leave CertFile empty.");
  }
  // One deadline spans all addresses. A refused connection moves on to the next address, but a
  // timeout or a stop ends the whole attempt.
  const Clock::time_point deadline = Clock::now() + endpoint_.answer;
  std::string why;
  for (const addrinfo* at = found; at; at = at->ai_next) {
    fd_ = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd_ < 0) {
      why = std::strerror(errno);
      continue;
    }
    if (::connect(fd_, at->ai_addr, at->ai_addrlen) == 0) return;
    if (errno == EINPROGRESS) {
      try {
        Await(Wait::Write, deadline, "answer");
      } catch (...) {
        ::close(fd_);
        throw;
      }
      // Writable only says that the connection attempt is over; SO_ERROR says how, with 0 for
      // connected.
      int error = 0;
      socklen_t size = sizeof error;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
      if (error == 0) return;
      why = std::strerror(error);
    } else {
      why = std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
  }
  throw Unreachable("The EHR's receiver " + where_ + " cannot be reached: " + why + ".");
}

// Sets up TLS on the connected socket. It has a deadline of its own: with an answer time of 30 s,
// connecting and the handshake may take up to 30 s each.
void MllpClient::Handshake() {
  tls_->context.reset(SSL_CTX_new(TLS_client_method()));
  SSL_CTX* context = tls_->context.get();
  if (!context || !SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION))
    throw Refused("TLS cannot start: " + TlsReason());
  // A client that does not ask for this goes on even when the certificate fails its check. With it
  // SSL_connect fails, and the verify result read below gives the reason.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (endpoint_.caFile.empty()
          ? !SSL_CTX_set_default_verify_paths(context)
          : !SSL_CTX_load_verify_locations(context, endpoint_.caFile.c_str(), nullptr)) {
    throw Refused("The certificate authority " + endpoint_.caFile +
                  " cannot be read: " + TlsReason());
  }
  if (!endpoint_.certFile.empty()) {
    const std::string key = endpoint_.keyFile.empty() ? endpoint_.certFile : endpoint_.keyFile;
    CheckPrivateFile(key, "key file");
    if (SSL_CTX_use_certificate_chain_file(context, endpoint_.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
      throw Refused("The certificate " + endpoint_.certFile + " and its key " + key +
                    " cannot be used: " + TlsReason());
    }
  }
  tls_->ssl.reset(SSL_new(context));
  SSL* ssl = tls_->ssl.get();
  if (!ssl || SSL_set_fd(ssl, fd_) != 1) throw Refused("TLS cannot start: " + TlsReason());
  in6_addr any;
  // A certificate lists IP addresses apart from names, so a numeric host is matched as an address.
  // A name is also sent to the receiver (SNI), which the TLS standard does not allow for an
  // address.
  const bool numeric = inet_pton(AF_INET, endpoint_.host.c_str(), &any) == 1 ||
                       inet_pton(AF_INET6, endpoint_.host.c_str(), &any) == 1;
  X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
  if (numeric ? X509_VERIFY_PARAM_set1_ip_asc(check, endpoint_.host.c_str()) != 1
              : (SSL_set_tlsext_host_name(ssl, endpoint_.host.c_str()) != 1 ||
                 SSL_set1_host(ssl, endpoint_.host.c_str()) != 1)) {
    throw Refused("TLS cannot start: " + TlsReason());
  }
  const Clock::time_point deadline = Clock::now() + endpoint_.answer;
  for (;;) {
    // SSL_get_error also looks at this thread's error queue, where an old entry would make a mere
    // wait look like a failure.
    ERR_clear_error();
    int result = 0;
    {
      SigpipeHeld held;
      result = SSL_connect(ssl);
    }
    if (result == 1) return;
    const int error = SSL_get_error(ssl, result);
    if (error == SSL_ERROR_WANT_READ) {
      Await(Wait::Read, deadline, "answer");
    } else if (error == SSL_ERROR_WANT_WRITE) {
      Await(Wait::Write, deadline, "answer");
    } else {
      // A bad certificate is Refused, since trying again does not help; other handshake failures
      // are Unreachable.
      const long verified = SSL_get_verify_result(ssl);
      if (verified != X509_V_OK) {
        throw Refused("The EHR's receiver " + where_ +
                      " showed a certificate that is not trusted for it: " +
                      X509_verify_cert_error_string(verified) + ".");
      }
      throw Unreachable("The EHR's receiver " + where_ +
                        " did not take a TLS connection (HL7 goes to another computer only "
                        "over TLS): " +
                        TlsReason());
    }
  }
}

void MllpClient::WriteAll(std::string_view bytes, Clock::time_point deadline) {
  // The view shrinks only by what was written: if send takes 4000 of 10000 bytes, the next turn
  // offers the other 6000. After a wait SSL_write gets the same pointer and length again, as
  // OpenSSL demands of a repeated write.
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (tls_) {
      ERR_clear_error();
      int result = 0;
      {
        SigpipeHeld held;
        result = SSL_write(tls_->ssl.get(), bytes.data(), static_cast<int>(bytes.size()));
      }
      if (result <= 0) {
        const int error = SSL_get_error(tls_->ssl.get(), result);
        // TLS may have to read before it can write, so OpenSSL's answer picks what to wait for,
        // not the direction of the call.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
          Await(error == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, deadline,
                "take the message");
          continue;
        }
        throw Unreachable("The connection to the EHR's receiver " + where_ +
                          " broke: " + TlsReason());
      }
      written = static_cast<std::size_t>(result);
    } else {
      const ssize_t result = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (result < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          Await(Wait::Write, deadline, "take the message");
          continue;
        }
        throw Unreachable("The connection to the EHR's receiver " + where_ +
                          " broke: " + std::strerror(errno) + ".");
      }
      written = static_cast<std::size_t>(result);
    }
    bytes.remove_prefix(written);
  }
}

std::size_t MllpClient::ReadSome(char* buffer, std::size_t size, Clock::time_point deadline) {
  for (;;) {
    if (tls_) {
      ERR_clear_error();
      const int result = SSL_read(tls_->ssl.get(), buffer, static_cast<int>(size));
      if (result > 0) return static_cast<std::size_t>(result);
      const int error = SSL_get_error(tls_->ssl.get(), result);
      if (error == SSL_ERROR_ZERO_RETURN) return 0;
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        Await(error == SSL_ERROR_WANT_READ ? Wait::Read : Wait::Write, deadline,
              "acknowledge the message");
        continue;
      }
      // The connection ended without TLS's closing notice but with no error either, so it is
      // reported as closed.
      if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0 && errno == 0) return 0;
      throw Unreachable("The connection to the EHR's receiver " + where_ +
                        " broke: " + TlsReason());
    }
    const ssize_t result = ::recv(fd_, buffer, size, 0);
    if (result >= 0) return static_cast<std::size_t>(result);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      Await(Wait::Read, deadline, "acknowledge the message");
      continue;
    }
    throw Unreachable("The connection to the EHR's receiver " + where_ +
                      " broke: " + std::strerror(errno) + ".");
  }
}

std::string MllpClient::Exchange(std::string_view message) {
  // One deadline covers the writing and the whole answer, so an answer that trickles in does not
  // gain time with each piece.
  const Clock::time_point deadline = Clock::now() + endpoint_.answer;
  WriteAll(MllpFramed(message), deadline);
  char buffer[4096];
  for (;;) {
    if (std::optional<std::string> answer = reader_.Next()) return std::move(*answer);
    // When Next gives nothing it has used up the pending bytes, so the length judged here is that
    // of the whole unfinished frame.
    if (reader_.Overlong())
      throw Unreachable("The EHR's receiver " + where_ + " sent an answer that never ends.");
    // ReadSome tells a closed connection from a broken one by errno, so an older value must not
    // linger.
    errno = 0;
    const std::size_t got = ReadSome(buffer, sizeof buffer, deadline);
    if (got == 0) {
      throw Unreachable("The EHR's receiver " + where_ +
                        " closed the connection before it acknowledged the message.");
    }
    reader_.Add(std::string_view(buffer, got));
  }
}

std::string MllpLink::Exchange(const std::string& message) {
  // If connecting throws, client_ stays empty and the next call tries afresh. A message that fails
  // is not sent again here, as a broken connection does not show whether the receiver took it.
  if (!client_) client_ = std::make_unique<MllpClient>(endpoint_, cancel_);
  try {
    return client_->Exchange(message);
  } catch (...) {
    client_.reset();
    throw;
  }
}

}  // namespace tessel
