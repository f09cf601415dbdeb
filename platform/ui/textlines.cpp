// The compact store of a text box's lines.
#include <algorithm>
#include <cstring>

#include "platform/ui/model.h"

namespace tvx::ui {

namespace {
// Large enough that the blocks' own records are nothing beside the text, small enough that the
// unused end of the last one is nothing beside a console's memory.
constexpr uint32_t kBlockSize = 1 << 20;
// Removed lines' bytes are not worth gathering up below this.
constexpr std::size_t kCompactFrom = kBlockSize;
}  // namespace

TextLines& TextLines::operator=(const TextLines& other) {
  if (this == &other) return *this;
  TextLines copy;
  for (std::size_t k = 0; k < other.size(); ++k) {
    copy.refs_.push_back(copy.store(other[k]));
    copy.liveBytes_ += other[k].size();
  }
  return *this = std::move(copy);
}

TextLines::Ref TextLines::store(std::string_view text) {
  const auto length = static_cast<uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX));
  if (blocks_.empty() || blockSizes_.back() - blockUsed_ < length) {
    // A line longer than a block has one of its own. Left unfilled: the system gives the block
    // memory page by page as lines reach it, so a text box with a few lines holds a few pages.
    const uint32_t size = std::max(kBlockSize, length);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    blockSizes_.push_back(size);
    blockUsed_ = 0;
  }
  const Ref r{static_cast<uint32_t>(blocks_.size() - 1), blockUsed_, length};
  std::memcpy(blocks_.back().get() + blockUsed_, text.data(), length);
  blockUsed_ += length;
  heldBytes_ += length;
  return r;
}

void TextLines::insert(std::size_t at, const std::vector<std::string>& lines) {
  at = std::min(at, refs_.size());
  std::vector<Ref> stored;
  stored.reserve(lines.size());
  for (const std::string& line : lines) {
    stored.push_back(store(line));
    liveBytes_ += stored.back().length;
  }
  if (at == 0)
    refs_.insert(refs_.begin(), stored.begin(), stored.end());   // the console's way: constant time
  else
    refs_.insert(refs_.begin() + std::ptrdiff_t(at), stored.begin(), stored.end());
}

void TextLines::erase(std::size_t from, std::size_t to) {
  to = std::min(to, refs_.size());
  if (from >= to) return;
  for (std::size_t k = from; k < to; ++k) liveBytes_ -= refs_[k].length;
  refs_.erase(refs_.begin() + std::ptrdiff_t(from), refs_.begin() + std::ptrdiff_t(to));
  if (heldBytes_ >= kCompactFrom && heldBytes_ - liveBytes_ > liveBytes_) *this = TextLines(*this);
}

void TextLines::clear() { *this = TextLines(); }

}  // namespace tvx::ui
