#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tessel {

// A FHIR server's JSON read without trusting its shape: what is missing or of another type reads
// as empty.

// The text under key of an object, "" when there is none.
inline std::string JsonText(const nlohmann::json& value, const char* key) {
  return value.is_object() && value.contains(key) && value[key].is_string()
             ? value[key].get<std::string>()
             : std::string();
}

// The array under key of an object, an empty one when there is none.
inline const nlohmann::json& JsonArray(const nlohmann::json& value, const char* key) {
  static const nlohmann::json none = nlohmann::json::array();
  return value.is_object() && value.contains(key) && value[key].is_array() ? value[key] : none;
}

}  // namespace tessel
