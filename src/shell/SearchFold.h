#pragma once

#include <string>
#include <string_view>

namespace tessel {

// The text as a search compares it: ASCII letters in lower case, the Latin letters with
// diacritics as their base letters ("Müller" as "muller"), the ligatures and "ß" spelled out
// ("Weiß" as "weiss"); every other character as it is. Invalid UTF-8 is read by the Latin-1 rule.
std::string FoldedForSearch(std::string_view text);

}  // namespace tessel
