#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tessel {

// Pure conversions: any thread, nothing throws.

// The program's texts (a meter's bytes, the database's, the settings', the translations') shown
// by Qt under the rule every export follows: valid UTF-8 as it is, any other byte as its Latin-1
// character, so the grid, History, Trends and a workbook show one ID alike.
QString ToQString(std::string_view bytes);

// A file name between the program and Qt: the bytes on disk, whatever they are.
QString FromFileName(const std::string& name);
std::string ToFileName(const QString& name);

}  // namespace tessel
