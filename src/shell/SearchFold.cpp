/*
 * Turns text into the form in which a search compares it, so that Latin spellings differing in
 * case or accents meet. Each character is decoded by NextCharacter, then lower-cased as ASCII,
 * looked up in a table for U+00C0 to U+017F, or written back unchanged by AppendUtf8. Both sides
 * of a comparison must be folded this way to match.
 */
#include "shell/SearchFold.h"

#include "shell/AsciiText.h"
#include "shell/Utf8.h"

namespace tessel {

namespace {

// U+00C0 to U+017F (Latin-1 letters and Latin Extended-A) folded; nullptr keeps the character.
// clang-format off
constexpr const char* kLatinFolds[] = {
    /* U+00C0 */ "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    /* U+00D0 */ "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "ss",
    /* U+00E0 */ "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    /* U+00F0 */ "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y",
    /* U+0100 */ "a", "a", "a", "a", "a", "a", "c", "c", "c", "c", "c", "c", "c", "c", "d", "d",
    /* U+0110 */ "d", "d", "e", "e", "e", "e", "e", "e", "e", "e", "e", "e", "g", "g", "g", "g",
    /* U+0120 */ "g", "g", "g", "g", "h", "h", "h", "h", "i", "i", "i", "i", "i", "i", "i", "i",
    /* U+0130 */ "i", "i", "ij", "ij", "j", "j", "k", "k", "k", "l", "l", "l", "l", "l", "l", "l",
    /* U+0140 */ "l", "l", "l", "n", "n", "n", "n", "n", "n", "n", "n", "n", "o", "o", "o", "o",
    /* U+0150 */ "o", "o", "oe", "oe", "r", "r", "r", "r", "r", "r", "s", "s", "s", "s", "s", "s",
    /* U+0160 */ "s", "s", "t", "t", "t", "t", "t", "t", "u", "u", "u", "u", "u", "u", "u", "u",
    /* U+0170 */ "u", "u", "u", "u", "w", "w", "y", "y", "y", "z", "z", "z", "z", "z", "z", "s",
};
// clang-format on

}  // namespace

std::string FoldedForSearch(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  // NextCharacter moves i itself, by one to four bytes, so the loop has no increment.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCharacter(text, i);
    if (c < 0x80) {
      folded += LowerAscii(static_cast<char>(c));
    } else if (c >= 0xC0 && c < 0x180 && kLatinFolds[c - 0xC0]) {
      // For "ü", U+00FC, the index is 0xFC - 0xC0 = 60, which holds "u". A nullptr entry must not
      // get here: appending it would be undefined.
      folded += kLatinFolds[c - 0xC0];
    } else {
      AppendUtf8(folded, c);
    }
  }
  return folded;
}

}  // namespace tessel
