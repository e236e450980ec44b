#pragma once

#include <string>
#include <string_view>

namespace tessel {

// text with every byte but letters, digits, "-._~" and those of kept percent-encoded, for a
// URL's query or a form's value.
std::string PercentEncoded(std::string_view text, std::string_view kept = {});

}  // namespace tessel
