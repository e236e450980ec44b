/*
 * Checks the two steps between a scanner's keystrokes and an identifier. One function cuts a
 * prefix and suffix from the code, applies a pattern and tests a check digit, giving an identifier
 * and a verdict. The other tells from the gaps between keys whether a scanner typed them. The
 * calls keep no state between cases.
 */
#include "shell/ScannedCode.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using Verdict = ScannedIdentifier::Verdict;
using namespace std::chrono_literals;

TEST(IdentifierOfScan, PrefixSuffixPatternAndCheckDigit) {
  const struct {
    const char* code;
    // Prefix, suffix, pattern and check digit scheme, in that order; an empty text leaves its step
    // out. PID:0000000218250097; loses PID: and ; first, and the check digit is then tested over
    // the 16 characters left.
    TScanOption option;
    Verdict verdict;
    // A wrong check digit still returns the identifier as read; the other failures return it
    // empty.
    const char* identifier;
  } cases[] = {
      {"MRN-3901", {}, Verdict::Identifier, "MRN-3901"},
      {"PT*MRN-3901*", {"PT*", "*", "", ""}, Verdict::Identifier, "MRN-3901"},
      {"XX*MRN-3901*", {"PT*", "*", "", ""}, Verdict::NotAPatientCode, ""},
      {"PT*", {"PT*", "*", "", ""}, Verdict::NotAPatientCode, ""},
      {"^3901^SMITH^ANNA", {"", "", R"(\^(\d+)\^.*)", ""}, Verdict::Identifier, "3901"},
      {"LOT 12345", {"", "", R"(\^(\d+)\^.*)", ""}, Verdict::NotAPatientCode, ""},
      // Luhn: 79927398713 holds, 79927398710 does not.
      {"79927398713", {"", "", "", "luhn"}, Verdict::Identifier, "79927398713"},
      {"79927398710", {"", "", "", "luhn"}, Verdict::WrongCheckDigit, "79927398710"},
      {"7992739871A", {"", "", "", "luhn"}, Verdict::WrongCheckDigit, "7992739871A"},
      // ISO 7064 MOD 11-2, as ORCID iDs carry it.
      {"000000021825009", {"", "", "", "mod11-2"}, Verdict::WrongCheckDigit, "000000021825009"},
      {"0000000218250097", {"", "", "", "mod11-2"}, Verdict::Identifier, "0000000218250097"},
      {"000000021694233X", {"", "", "", "mod11-2"}, Verdict::Identifier, "000000021694233X"},
      {"0000000216942339", {"", "", "", "mod11-2"}, Verdict::WrongCheckDigit, "0000000216942339"},
      {"PID:0000000218250097;",
       {"PID:", ";", "", "mod11-2"},
       Verdict::Identifier,
       "0000000218250097"},
      {"3901", {"", "", "(", ""}, Verdict::BadPattern, ""},
      {"3901", {"", "", "", "crc32"}, Verdict::BadPattern, ""},
  };
  for (const auto& c : cases) {
    const ScannedIdentifier said = IdentifierOfScan(c.code, c.option);
    EXPECT_EQ(said.verdict, c.verdict) << c.code;
    EXPECT_EQ(said.identifier, c.identifier) << c.code;
  }
}

TEST(LooksScanned, AScannersBurstIsNoPersonsTyping) {
  EXPECT_TRUE(LooksScanned({2ms, 3ms, 2ms, 2ms, 4ms, 2ms, 3ms}));
  // One long gap in five is forgiven, two are not. A median would not tell them apart: that of 2,
  // 90, 2, 110 and 3 is 3 ms.
  EXPECT_TRUE(LooksScanned({2ms, 3ms, 120ms, 2ms, 4ms})) << "one key held back by the queue";
  EXPECT_FALSE(LooksScanned({2ms, 90ms, 2ms, 110ms, 3ms})) << "a person, or a paste and a person";
  EXPECT_FALSE(LooksScanned({80ms, 95ms, 120ms, 70ms, 85ms}));
  EXPECT_FALSE(LooksScanned({2ms, 2ms})) << "too short to tell";
}

}  // namespace
}  // namespace tessel
