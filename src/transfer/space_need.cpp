#include "transfer/space_need.h"

#include <filesystem>

#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "photoindex/picture_page.h"
#include "pictures/manifest.h"
#include "platform/free_space.h"

namespace tovrex {
namespace {

// A picture is named before its page and entry are written; a name of the
// usual length stands for it (a suffix adds a few bytes, well inside a block).
constexpr const char* kTypicalName = "0000000.jpg";
constexpr std::size_t kLineEnd = 2;  // CR LF
// An Exif segment of a picture is some 200 bytes; this bounds it.
constexpr std::int64_t kExifAllowance = 512;
// A line of the checksum list: the digest, two blanks, a path and LF; the
// paths of name patterns are seldom longer than 60 bytes.
constexpr std::int64_t kManifestLineBytes = 64 + 2 + 60 + 1;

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

void SpaceNeed::WithManifest(std::int64_t listBytes) {
  manifest_ = true;
  listBytes_ = listBytes;
}

void SpaceNeed::Add(std::int64_t fileSize, const std::optional<PictureRecord>& record, bool jpeg,
                    bool camera) {
  if (camera) files_ += InWholeBlocks(fileSize, block_);
  if (manifest_) listGrowth_ += kManifestLineBytes * ((jpeg ? 1 : 0) + (camera ? 1 : 0));
  if (!jpeg) return;
  files_ += InWholeBlocks(fileSize + (exif_ ? kExifAllowance : 0), block_);
  if (!html_) return;
  files_ += InWholeBlocks(static_cast<std::int64_t>(PicturePageText(kTypicalName, record).size()),
                          block_);
  indexGrowth_ += static_cast<std::int64_t>(IndexEntryLine(kTypicalName, record).size() + kLineEnd);
  if (!any_) indexGrowth_ += SeparatorBytes();
  any_ = true;
}

std::int64_t SpaceNeed::Bytes() const {
  // A page (the index, the checksum list) grows by its new lines, and each
  // update writes the whole new page beside the old one before the old one
  // goes.
  const auto rewritten = [this](std::int64_t bytes, std::int64_t growth) {
    const std::int64_t grown = InWholeBlocks(bytes + growth, block_);
    return grown - InWholeBlocks(bytes, block_) + grown;
  };
  std::int64_t need = files_;
  if (any_) need += rewritten(indexBytes_, indexGrowth_);
  if (listGrowth_ > 0) need += rewritten(listBytes_, listGrowth_);
  return need;
}

namespace {

std::int64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

std::int64_t IndexPageBytes(const std::string& folder) {
  return SizeOf(JoinPath(folder, kIndexPageName));
}

std::int64_t ManifestBytes(const std::string& folder) {
  return SizeOf(JoinPath(folder, kManifestName));
}

}  // namespace tovrex
