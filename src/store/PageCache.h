#pragma once

#include <cstddef>
#include <list>
#include <vector>

#include "store/PackedRow.h"

namespace tessel {

// The pages of rows read last, a few of them, so that a grid that scrolls back and forth reads
// each once. Not thread-safe.
class PageCache {
 public:
  explicit PageCache(std::size_t kept) : kept_(kept) {}

  // The page held under its number, now the most recently used; null when none is.
  const std::vector<PackedRow>* Find(int number);
  // Holds a page read, letting the least recently used go beyond the number kept.
  const std::vector<PackedRow>* Keep(int number, std::vector<PackedRow> rows);
  void Clear() { pages_.clear(); }

 private:
  struct Page {
    int number;
    std::vector<PackedRow> rows;
  };

  std::size_t kept_;
  std::list<Page> pages_;  // most recently used first
};

// The row of a grid whose rows are read a page of pageRows at a time by page(row); null for a row
// past the last or a page that could not be read (Error), which shows empty, and the next showing
// of the page reads it again.
template <typename Error, typename PageOf>
const PackedRow* RowOfPage(int row, int pageRows, PageOf page) {
  const std::vector<PackedRow>* rows;
  try {
    rows = page(row);
  } catch (const Error&) {
    return nullptr;
  }
  const auto at = static_cast<std::size_t>(row % pageRows);
  return rows && at < rows->size() ? &(*rows)[at] : nullptr;
}

}  // namespace tessel
