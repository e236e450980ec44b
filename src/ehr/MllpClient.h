#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "ehr/Mllp.h"

namespace tessel {

// Where an HL7 receiver listens and how it is trusted: the [HL7] settings.
struct Hl7Endpoint {
  std::string host;
  int port = 0;
  std::string caFile;    // the certificate authority the receiver's certificate is checked against
  std::string certFile;  // this workstation's certificate, for a receiver that asks for one
  std::string keyFile;   // its key (the certificate file when empty); readable by its owner only
  std::chrono::milliseconds answer{30000};  // the longest wait to connect, or for an answer
};

// One connection to an HL7 receiver over MLLP, in lockstep: a message, then its answer. Over TLS
// 1.2 or newer, the receiver's certificate checked against caFile (the system's authorities when
// empty) and the host's name; plain only to this computer (a loopback address) when no caFile is
// set. A connection that failed or timed out is never used again: the caller drops it. One thread.
class MllpClient {
 public:
  // Connects. cancel: a descriptor that becomes readable when the caller stops, which cuts every
  // wait short. Throws EhrError: Unreachable when the receiver cannot be reached in time, Refused
  // when the settings or the receiver's certificate do not allow the connection.
  MllpClient(const Hl7Endpoint& endpoint, int cancel);
  ~MllpClient();
  MllpClient(const MllpClient&) = delete;
  MllpClient& operator=(const MllpClient&) = delete;

  // Sends the message framed and returns the next message the receiver frames back. Throws
  // EhrError (Unreachable) when the connection breaks or closes, or nothing whole arrives in time.
  std::string Exchange(std::string_view message);

 private:
  struct Tls;

  enum class Wait { Read, Write };
  // Waits until the socket can be read or written before the deadline; throws EhrError when the
  // time is up or the caller stops.
  void Await(Wait wait, std::chrono::steady_clock::time_point deadline, const char* doing);
  void Connect();
  void Handshake();
  void WriteAll(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
  // Some bytes, or 0 when the receiver closed the connection.
  std::size_t ReadSome(char* buffer, std::size_t size,
                       std::chrono::steady_clock::time_point deadline);

  const Hl7Endpoint endpoint_;
  const int cancel_;
  const std::string where_;  // "host:port", as the user is told
  int fd_ = -1;
  std::unique_ptr<Tls> tls_;  // none for plain MLLP
  MllpReader reader_;
};

// A way to a receiver that a sender can drop and take again: one message in, its answer out.
class Hl7Exchange {
 public:
  virtual ~Hl7Exchange() = default;
  // Sends the message and returns the receiver's answer. Throws EhrError; the way is dropped then.
  virtual std::string Exchange(const std::string& message) = 0;
  // Drops the way: the next Exchange takes a new one.
  virtual void Drop() = 0;
};

// The way to an HL7 receiver: a connection (MllpClient), made at the first Exchange after a Drop
// or a failure, so that no connection is used again once it failed. One thread.
class MllpLink : public Hl7Exchange {
 public:
  // cancel: as MllpClient's. Connects nowhere yet; never throws but std::bad_alloc.
  MllpLink(Hl7Endpoint endpoint, int cancel) : endpoint_(std::move(endpoint)), cancel_(cancel) {}

  std::string Exchange(const std::string& message) override;
  void Drop() override { client_.reset(); }

 private:
  const Hl7Endpoint endpoint_;
  const int cancel_;
  std::unique_ptr<MllpClient> client_;
};

}  // namespace tessel
