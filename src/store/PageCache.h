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

}  // namespace tessel
