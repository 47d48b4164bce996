#include "transfer/space_need.h"

#include <filesystem>

#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "photoindex/picture_page.h"
#include "platform/free_space.h"

namespace tovrex {
namespace {

// A picture is named before its page and entry are written; a name of the
// usual length stands for it (a suffix adds a few bytes, well inside a block).
constexpr const char* kTypicalName = "0000000.jpg";
constexpr std::size_t kLineEnd = 2;  // CR LF
// An Exif segment of a picture is some 200 bytes; this bounds it.
constexpr std::int64_t kExifAllowance = 512;

std::int64_t SeparatorBytes() {
  // An empty line and the dated separator.
  return static_cast<std::int64_t>(kLineEnd + IndexSeparatorLine(LocalDateTime{}).size() +
                                   kLineEnd);
}

}  // namespace

SpaceNeed::SpaceNeed(bool htmlOutput, std::int64_t blockSize, std::int64_t indexBytes, bool exif)
    : html_(htmlOutput),
      exif_(exif),
      block_(blockSize < 1 ? 1 : blockSize),
      indexBytes_(indexBytes) {}

void SpaceNeed::Add(std::int64_t fileSize, const std::optional<PictureRecord>& record) {
  files_ += InWholeBlocks(fileSize + (exif_ ? kExifAllowance : 0), block_);
  if (!html_) return;
  files_ += InWholeBlocks(static_cast<std::int64_t>(PicturePageText(kTypicalName, record).size()),
                          block_);
  indexGrowth_ += static_cast<std::int64_t>(IndexEntryLine(kTypicalName, record).size() + kLineEnd);
  if (!any_) indexGrowth_ += SeparatorBytes();
  any_ = true;
}

std::int64_t SpaceNeed::Bytes() const {
  if (!any_) return files_;
  // The index page grows by its new lines, and each update writes the whole
  // new page beside the old one before the old one goes.
  const std::int64_t grown = InWholeBlocks(indexBytes_ + indexGrowth_, block_);
  const std::int64_t growth = grown - InWholeBlocks(indexBytes_, block_);
  return files_ + growth + grown;
}

std::int64_t IndexPageBytes(const std::string& folder) {
  std::error_code error;
  const auto size = std::filesystem::file_size(JoinPath(folder, kIndexPageName), error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace tovrex
