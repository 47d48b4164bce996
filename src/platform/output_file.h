#pragma once
// A new output file that never replaces an existing one, and that nobody
// sees in the folder before it is complete.
//
// Where the system has files without a name (Linux), the bytes go into such a
// file in the output folder, and Close gives it its name only after they are
// on the disk: a program killed in the middle of a picture leaves nothing
// behind, not even an empty file. The name is NAME.ext, or NAME-1.ext,
// NAME-2.ext, ... when that is taken; it is claimed by creating the link
// exclusively, never by replacing. Create already says which name the file
// will get (the first one free at that moment); should another program take
// it before Close, Close takes the next free one and Name() tells.
//
// Elsewhere (and on file systems without such files) the file is created
// exclusively under its name at once and written in place.
//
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

  // Opens the new file for the first free name of base + extension in
  // `folder`. A missing folder gives the failure "path not found".
  FileResult Create(const std::string& folder, const std::string& base,
                    const std::string& extension);
  // Writes all bytes or fails.
  FileResult Write(std::span<const std::uint8_t> bytes);
  // Puts the data on the disk, gives the file its name (see above) and
  // closes it; it stays in the folder. On failure no file is left.
  FileResult Close();
  // Closes the file if it is open and deletes the file created last (also
  // after Close); a file that is gone already is no failure.
  void Discard();

  bool IsOpen() const { return writer_.IsOpen(); }
  // The name (without folder) and the whole path of the file; empty before
  // Create, and the path empty again after Discard.
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }

 private:
  std::string Candidate(int suffix) const;

  FileWriter writer_;
  std::string folder_;
  std::string base_;
  std::string extension_;
  int suffix_ = 0;
  bool unnamed_ = false;  // the open file has no name yet
  bool placed_ = false;   // a file of ours is at path_
  std::string name_;
  std::string path_;
};

}  // namespace tovrex
