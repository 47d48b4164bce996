#pragma once
// A look at the files of one folder: their names, sizes and first bytes,
// without descending into subfolders. Only regular files are shown: a
// symbolic link is never followed and a FIFO or device is never opened for
// reading, so a scan neither leaves the folder nor blocks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/bytes.h"
#include "platform/file_safety.h"

namespace tovrex {

// A regular file of the folder, open for reading while the visitor runs.
class ScannedFile {
 public:
  ScannedFile(std::string name, std::int64_t size, std::intptr_t handle)
      : name_(std::move(name)), size_(size), handle_(handle) {}

  // The name in the folder (UTF-8, without folder).
  const std::string& Name() const { return name_; }
  std::int64_t Size() const { return size_; }
  // Up to `length` bytes from `offset`: fewer at the end of the file, none
  // when it cannot be read.
  Bytes Read(std::int64_t offset, std::size_t length) const;

 private:
  std::string name_;
  std::int64_t size_;
  std::intptr_t handle_;
};

using ScannedFileVisitor = std::function<void(const ScannedFile&)>;

// Whether `name` is longer than, and ends in, one of `extensions` (".jpg"),
// letter case not compared.
bool NameEndsWithAny(std::string_view name, std::span<const std::string_view> extensions);

// Calls `visit` for every regular file of `folder` whose name ends in one of
// `extensions` (".jpg"; letter case is not compared), in no particular
// order. A file that cannot be opened is passed over. A folder that does not
// exist holds no files; one that cannot be read gives its failure. Up to 128
// files are open at a time, their first 4 KB asked of the disk together.
FileResult ScanFolder(const std::string& folder, std::span<const std::string_view> extensions,
                      const ScannedFileVisitor& visit);

}  // namespace tovrex
