/*
 * Builds a Jet connection string around a path and a password, and takes the two out of such a
 * string again. Both directions walk the same ordered table, so an entry changed there changes
 * what is written and what is accepted alike. Parsing is strict: a property that is missing, moved
 * or has another value makes the whole string invalid.
 */
#include "store/ConnectionString.h"

#include <array>
#include <string_view>

namespace tessel {

namespace {

// Two quote characters, which are written out as the value; the empty strings in the table below
// write nothing.
constexpr char kEmpty[] = "\"\"";
constexpr std::string_view kDataSource = "Data Source";
constexpr std::string_view kPassword = "Jet OLEDB:Database Password";

struct Property {
  std::string_view name;
  std::string_view value;  // empty for the two that carry the path and the password
};

// The order is part of the format. The entry after the path needs a fixed value, because the
// parser finds the path's end by it. The size must match the list: too large a number would add
// nameless entries at the end.
constexpr std::array<Property, 18> kProperties = {{
    {"Provider", "Microsoft.Jet.OLEDB.4.0"},
    {"User ID", "Admin"},
    {kDataSource, ""},
    {"Mode", "Share Deny None"},
    {"Extended Properties", kEmpty},
    {"Jet OLEDB:System database", kEmpty},
    {"Jet OLEDB:Registry Path", kEmpty},
    {kPassword, ""},
    {"Jet OLEDB:Engine Type", "5"},
    {"Jet OLEDB:Database Locking Mode", "1"},
    {"Jet OLEDB:Global Partial Bulk Ops", "2"},
    {"Jet OLEDB:Global Bulk Transactions", "1"},
    {"Jet OLEDB:New Database Password", kEmpty},
    {"Jet OLEDB:Create System Database", "False"},
    {"Jet OLEDB:Encrypt Database", "False"},
    {"Jet OLEDB:Don't Copy Locale on Compact", "False"},
    {"Jet OLEDB:Compact Without Replica Repair", "False"},
    {"Jet OLEDB:SFP", "False"},
}};

// A password in double quotes, a quote inside it doubled.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    // The password a"b becomes "a""b", and an empty one becomes two quotes.
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

std::string BuildConnectionString(const std::string& path, const std::string& password) {
  std::string text;
  for (const auto& property : kProperties) {
    if (!text.empty()) text += ';';
    text += property.name;
    text += '=';
    if (property.name == kDataSource) {
      text += path;
    } else if (property.name == kPassword) {
      text += Quoted(password);
    } else {
      text += property.value;
    }
  }
  return text;
}

// Read property by property in their fixed order, so that a path holding ";" or a password holding
// quotes is taken whole: the path runs up to ";Mode=Share Deny None;", the password to its closing
// quote.
std::optional<ConnectionTarget> ParseConnectionString(const std::string& text) {
  ConnectionTarget target;
  std::string_view rest = text;
  for (std::size_t i = 0; i < kProperties.size(); ++i) {
    const auto& property = kProperties[i];
    const std::string prefix = std::string(property.name) + "=";
    if (!rest.starts_with(prefix)) return std::nullopt;
    rest.remove_prefix(prefix.size());
    std::size_t end = 0;
    if (property.name == kDataSource) {
      const auto& next = kProperties[i + 1];
      end = rest.find(";" + std::string(next.name) + "=" + std::string(next.value) + ";");
      if (end == std::string_view::npos) return std::nullopt;
      target.path = rest.substr(0, end);
    } else if (property.name == kPassword) {
      if (!rest.starts_with('"')) return std::nullopt;
      // Starts behind the opening quote and stops one past the closing one. In "a""b" the quotes
      // at 2 and 3 give one quote, b follows, and the quote at 5 closes with end at 6.
      for (end = 1;; ++end) {
        if (end >= rest.size()) return std::nullopt;
        if (rest[end] != '"') {
          target.password += rest[end];
        } else if (end + 1 < rest.size() && rest[end + 1] == '"') {
          target.password += '"';
          ++end;
        } else {
          ++end;
          break;
        }
      }
    } else {
      // This compares only the beginning: for a value of 5, the text 55 passes here and fails at
      // the separator check below.
      if (!rest.starts_with(property.value)) return std::nullopt;
      end = property.value.size();
    }
    rest.remove_prefix(end);
    if (i + 1 < kProperties.size()) {
      if (!rest.starts_with(';')) return std::nullopt;
      rest.remove_prefix(1);
    }
  }
  if (!rest.empty()) return std::nullopt;
  return target;
}

}  // namespace tessel
