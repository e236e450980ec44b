/*
 * Turns scanned text into a verdict and, where one is found, an identifier. The tests run in a
 * fixed order: a known check method, prefix and suffix, the pattern, a non-empty remainder, the
 * check digit; the first to fail decides the verdict. Typing speed is judged apart, from the gaps
 * between keys alone.
 */
#include "shell/ScannedCode.h"

#include <algorithm>
#include <regex>

namespace tessel {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool LuhnHolds(std::string_view identifier) {
  if (identifier.size() < 2 || !AllDigits(identifier)) return false;
  int sum = 0;
  bool doubled = false;
  // From the right, the check digit counts as it is and every second digit is doubled: "18" gives
  // 8 + 2 = 10, which holds.
  for (auto c = identifier.rbegin(); c != identifier.rend(); ++c) {
    int digit = *c - '0';
    if (doubled && (digit *= 2) > 9) digit -= 9;
    sum += digit;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

bool Mod11_2Holds(std::string_view identifier) {
  if (identifier.size() < 2) return false;
  const std::string_view body = identifier.substr(0, identifier.size() - 1);
  const char check = identifier.back();
  if (!AllDigits(body) || !((check >= '0' && check <= '9') || check == 'X' || check == 'x'))
    return false;
  int p = 0;
  for (const char c : body)
    p = ((p + (c - '0')) * 2) % 11;
  // For the body "1", p is 2 and the expected value 10, written X, so "1X" holds.
  const int expected = (12 - p) % 11;
  return expected == 10 ? (check == 'X' || check == 'x') : check - '0' == expected;
}

}  // namespace

ScannedIdentifier IdentifierOfScan(std::string_view code, const TScanOption& option) {
  using Verdict = ScannedIdentifier::Verdict;
  ScannedIdentifier said;
  const std::string& method = option.CheckDigit;
  if (!method.empty() && method != "luhn" && method != "mod11-2") {
    said.verdict = Verdict::BadPattern;
    return said;
  }
  // The length test comes first so that prefix and suffix cannot share characters and the
  // subtractions below cannot wrap.
  if (code.size() < option.Prefix.size() + option.Suffix.size() ||
      code.substr(0, option.Prefix.size()) != option.Prefix ||
      code.substr(code.size() - option.Suffix.size()) != option.Suffix)
    return said;
  std::string rest(
      code.substr(option.Prefix.size(), code.size() - option.Prefix.size() - option.Suffix.size()));
  if (!option.Pattern.empty()) {
    try {
      const std::regex pattern(option.Pattern, std::regex::ECMAScript);
      std::smatch match;
      if (!std::regex_match(rest, match, pattern)) return said;
      // A first group that took no part in the match falls back to the whole match. match points
      // into rest, so str() copies the text before rest is overwritten.
      rest = match.size() > 1 && match[1].matched ? match[1].str() : match[0].str();
    } catch (const std::regex_error&) {
      said.verdict = Verdict::BadPattern;
      return said;
    }
  }
  if (rest.empty()) return said;
  if ((method == "luhn" && !LuhnHolds(rest)) || (method == "mod11-2" && !Mod11_2Holds(rest))) {
    said.verdict = Verdict::WrongCheckDigit;
    said.identifier = rest;
    return said;
  }
  said.verdict = Verdict::Identifier;
  said.identifier = rest;
  return said;
}

bool LooksScanned(const std::vector<std::chrono::milliseconds>& gaps) {
  if (gaps.size() < 3) return false;
  const auto slow = std::count_if(gaps.begin(), gaps.end(),
                                  [](std::chrono::milliseconds gap) { return gap > kScannerGap; });
  // Gaps of 5, 200 and 6 ms still pass; a second slow one fails.
  return slow <= 1;
}

}  // namespace tessel
