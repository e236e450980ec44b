/*
 * Opens workbooks for tests in two ways: as cells, through a Python script, and as raw package
 * parts, through libzip. ReadSheet parses the script's tab-separated lines, where values travel as
 * hex so that tabs or line breaks inside them cannot split a line. ReadParts and WriteParts turn a
 * package into a map and back, so a test can change a part in between.
 */
#pragma once

#include <zip.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace tessel::test {

// A cell as openpyxl reads it (see tests/export/read_workbook.py).
struct SheetCell {
  std::string type;    // openpyxl's data type: "s" for text
  std::string format;  // the number format: "@" for text
  bool bold = false;
  std::string value;  // UTF-8
};

struct SheetContents {
  std::string dimension;
  std::map<std::pair<int, int>, SheetCell> cells;  // by row, column

  // Null for a cell the script did not list; otherwise the pointer lasts as long as these
  // contents.
  const SheetCell* At(int row, int column) const {
    const auto found = cells.find({row, column});
    return found == cells.end() ? nullptr : &found->second;
  }
};

// Takes two digits at a time, so "4869" gives "Hi"; an odd last digit is dropped.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Reads a sheet with Debian's openpyxl, an independent reader. Throws when it cannot.
inline SheetContents ReadSheet(const std::string& path, const std::string& sheet) {
  // Standard error is joined in, so a failing script's message becomes the text of the exception.
  const std::string command = std::string("/usr/bin/python3 ") + EXPORT_TESTS_DIR +
                              "/read_workbook.py '" + path + "' '" + sheet + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[65536];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, got);
  // release() keeps the smart pointer from closing the pipe a second time; closing by hand is what
  // yields the exit status.
  if (::pclose(pipe.release()) != 0) throw std::runtime_error(output);
  SheetContents contents;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string row, column, type, format, bold, hex;
    std::getline(fields, row, '\t');
    // This line starts with a word, so it must be taken out before stoi reads the row number.
    if (row == "dimension") {
      std::getline(fields, contents.dimension);
      continue;
    }
    std::getline(fields, column, '\t');
    std::getline(fields, type, '\t');
    std::getline(fields, format, '\t');
    std::getline(fields, bold, '\t');
    std::getline(fields, hex);
    contents.cells[{std::stoi(row), std::stoi(column)}] = {type, format, bold == "1", FromHex(hex)};
  }
  return contents;
}

// The parts of a zip package by name.
using Parts = std::map<std::string, std::string>;

inline Parts ReadParts(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) throw std::runtime_error("not a zip: " + path);
  Parts parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    parts[stat.name] = data;
  }
  // Closes the archive without writing anything back.
  zip_discard(archive);
  return parts;
}

inline void WriteParts(const std::string& path, const Parts& parts) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot create " + path);
  // libzip does not copy the buffers and reads them only in zip_close, so parts must stay
  // unchanged until then.
  for (const auto& [name, data] : parts)
    zip_file_add(archive, name.c_str(), zip_source_buffer(archive, data.data(), data.size(), 0), 0);
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace tessel::test
