#pragma once

#include <memory>
#include <string>

#include "ehr/EhrCourier.h"
#include "ehr/MllpClient.h"
#include "ehr/OruMessage.h"

namespace tessel {

// The outbox's name of an HL7 receiver: its host and port, "hl7:HOST:PORT".
std::string Hl7Destination(const std::string& host, int port);

// Carries each revision to an HL7 receiver as one ORU^R01 (OruR01) through link and judges its
// acknowledgement: AA and CA delivered; AE and CR refused with the receiver's words. An answer
// that acknowledges no message or another one than sent (its MSA-2 is not the message's MSH-10)
// drops the connection and sends the message again on a new one, kWrongAnswers times at most;
// then, like AR and CE, it throws EhrError (Unreachable). One thread at a time.
class Hl7Courier : public EhrCourier {
 public:
  static constexpr int kWrongAnswers = 3;

  // operatorName: who is named as the results' operator (OBX-16).
  Hl7Courier(std::unique_ptr<Hl7Exchange> link, Hl7Parties parties, std::string operatorName)
      : link_(std::move(link)), parties_(std::move(parties)), operator_(std::move(operatorName)) {}

  Outcome Deliver(const ResultToDeliver& result, std::string& reason) override;
  void Drop() override { link_->Drop(); }

 private:
  const std::unique_ptr<Hl7Exchange> link_;
  const Hl7Parties parties_;
  const std::string operator_;
};

}  // namespace tessel
