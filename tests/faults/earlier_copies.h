#pragma once
// What a user's output folder holds before a fault case: pictures of earlier
// runs (a JPEG and a camera file), their picture pages, an index page with
// their entries, a separator, hand-written text of the user's own and a
// title of its own, and the settings file. After the case the folder is
// looked over: none of it may be lost or changed (the index page only gains
// lines below its body tag), every new picture must be whole, and nothing
// else may be left behind.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tovrex::faults {

// Where the index page is after a case.
enum class IndexPlace {
  Page,   // DSCINDEX.htm, nothing beside it
  Aside,  // DSCINDEX.old, as an interrupted update leaves it (DSCINDEX.htm gone)
};

// What a case added to the folder.
struct FolderGain {
  int pictures = 0;    // new pictures, each equal to a camera file
  int pages = 0;       // new picture pages, each of a new picture
  int entries = 0;     // new index entries, each of a new picture
  int separators = 0;  // new run separators
  IndexPlace index = IndexPlace::Page;
  // What a killed run leaves for the next one: the lock file of the folder
  // (a dead holder's, which blocks nobody) and the journal of a picture whose
  // page or entry was still to be written.
  bool lockLeft = false;
  bool journalLeft = false;
  // New pictures without their page or without their entry, by name.
  std::vector<std::string> incomplete;
  // New JPEG pictures and their pages whose time is not the picture's shot
  // time, by name.
  std::vector<std::string> undated;
};

class EarlierCopies {
 public:
  // Writes the earlier files into `folder`; `ownText` bytes of the user's own
  // lines make the index page as big as a case needs.
  EarlierCopies(std::string folder, std::size_t ownText);

  // Checks the folder (failing the running test where it is wrong) and
  // returns what it gained since it was filled. `cameraFiles`: the folders
  // into which the emulators dumped their camera files. An index entry of a
  // picture that has one already fails the test.
  FolderGain Look(const std::vector<std::string>& cameraFiles) const;

  // The bytes of the earlier files, by name.
  const std::map<std::string, std::string>& Files() const { return files_; }
  const std::string& IndexPage() const { return indexPage_; }
  static const char* SettingsName() { return "TOVREX.INI"; }

 private:
  std::string folder_;
  std::map<std::string, std::string> files_;  // without the index page
  std::string indexHead_;                     // up to and including the body tag line
  std::string indexRest_;                     // everything below it
  std::string indexPage_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tovrex::faults
