#include "platform/output_file.h"

#include <cerrno>
#include <string_view>

#include "common/file_errors.h"
#include "common/paths.h"

namespace tovrex {
namespace {

// Bounds the search in a folder that answers "taken" to every name.
constexpr int kMaxSuffix = 9999;

}  // namespace

OutputFile::~OutputFile() {
  if (IsOpen()) Discard();
}

FileResult OutputFile::Create(const std::string& folder, const std::string& base,
                              const std::string& extension) {
  Discard();
  name_.clear();
  for (int suffix = 0; suffix <= kMaxSuffix; ++suffix) {
    const std::string name =
        suffix == 0 ? base + extension : base + "-" + std::to_string(suffix) + extension;
    const std::string path = JoinPath(folder, name);
    FileResult r = writer_.Create(path, CreateMode::NewOnly);
    if (r) {
      name_ = name;
      path_ = path;
      return r;
    }
    if (r.failureNumber == FailFileAlreadyOpen) continue;  // taken: the next suffix
    // Creating finds nothing only when the folder itself is missing.
    if (r.failureNumber == FailFileNotFound) r.failureNumber = FailPathNotFound;
    return r;
  }
  return FailureFromErrno(EEXIST, "create " + JoinPath(folder, base + extension));
}

FileResult OutputFile::Write(std::span<const std::uint8_t> bytes) {
  return writer_.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FileResult OutputFile::Close() {
  const FileResult flushed = writer_.Flush();
  const FileResult closed = writer_.Close();
  return flushed ? closed : flushed;
}

void OutputFile::Discard() {
  if (IsOpen()) (void)writer_.Close();
  // Forget the path: a later file of the same name is someone else's.
  if (!path_.empty()) (void)RemoveFile(path_);
  path_.clear();
}

}  // namespace tovrex
