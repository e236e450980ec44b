#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Settings.h"

namespace tessel {

// What a wristband's or a card's code says of its patient, as the site's [SCAN] settings read it.
struct ScannedIdentifier {
  enum class Verdict {
    Identifier,       // identifier holds the patient's
    NotAPatientCode,  // the code lacks the prefix or suffix, or the pattern does not match it
    WrongCheckDigit,  // the identifier's check digit is not the one its other characters give
    BadPattern,       // [SCAN] Pattern is no regular expression, or CheckDigit no method known
  };
  Verdict verdict = Verdict::NotAPatientCode;
  std::string identifier;
};

// Takes the identifier out of a code: the code must begin with Prefix and end with Suffix, which
// are cut off; then Pattern (an ECMAScript regular expression), when set, must match the whole
// rest, and its first group (or the whole match) is the identifier. With CheckDigit "luhn" (digits,
// the last the Luhn check digit) or "mod11-2" (ISO 7064 MOD 11-2: digits, the last a digit or X)
// the identifier's last character is checked against the others; it stays part of the identifier,
// as the clinic's records carry it. Never throws.
ScannedIdentifier IdentifierOfScan(std::string_view code, const TScanOption& option);

// Whether keys came from a keyboard-wedge scanner, not a person: at least 4 characters, and all
// but one of the gaps between them at most kScannerGap (an event queue may hold one back).
inline constexpr std::chrono::milliseconds kScannerGap{40};
bool LooksScanned(const std::vector<std::chrono::milliseconds>& gaps);

}  // namespace tessel
