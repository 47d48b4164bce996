#pragma once
// A new output file that never replaces an existing one. The name is claimed
// by creating the file exclusively: NAME.ext, and when that is taken
// NAME-1.ext, NAME-2.ext, ... (the folder is never asked first whether a name
// exists, so nothing can slip in between the test and the creation).
// Failures carry the failure numbers of common/file_errors.h.

#include <cstdint>
#include <span>
#include <string>

#include "platform/file_safety.h"

namespace tovrex {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // A file still open here was never finished: it is deleted.
  ~OutputFile();

  // Creates the first free name of base + extension in `folder`. A missing
  // folder gives the failure "path not found".
  FileResult Create(const std::string& folder, const std::string& base,
                    const std::string& extension);
  // Writes all bytes or fails.
  FileResult Write(std::span<const std::uint8_t> bytes);
  // Puts the data on the disk and closes the file; it stays in the folder.
  FileResult Close();
  // Closes the file if it is open and deletes the file created last (also
  // after Close); a file that is gone already is no failure.
  void Discard();

  bool IsOpen() const { return writer_.IsOpen(); }
  // The name written (without folder) and the whole path; empty before
  // Create, and the path empty again after Discard.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

 private:
  FileWriter writer_;
  std::string name_;
  std::string path_;
};

}  // namespace tovrex
