/*
 * Orders pages by use in a list: a page found or added goes to the front, and the last drops out
 * beyond kept_.
 */
#include "store/PageCache.h"

#include <algorithm>

namespace tessel {

const std::vector<PackedRow>* PageCache::Find(int number) {
  const auto page = std::find_if(pages_.begin(), pages_.end(),
                                 [number](const Page& p) { return p.number == number; });
  if (page == pages_.end()) return nullptr;
  // Relinks the node, so pointers to the page's rows stay valid.
  pages_.splice(pages_.begin(), pages_, page);
  return &pages_.front().rows;
}

const std::vector<PackedRow>* PageCache::Keep(int number, std::vector<PackedRow> rows) {
  pages_.push_front({number, std::move(rows)});
  if (pages_.size() > kept_) pages_.pop_back();
  return &pages_.front().rows;
}

}  // namespace tessel
