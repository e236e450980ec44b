#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessel {

// Appends each name to base, taking an existing entry whose name differs only in letter case when
// there is no exact one: the files this program shares with others were named on a system that
// ignores case. A name with no match is kept as given.
std::string ResolveCaseInsensitive(std::string base, std::initializer_list<std::string_view> names);

}  // namespace tessel
