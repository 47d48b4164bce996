#include "pictures/folder_recovery.h"

#include <algorithm>
#include <optional>

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_search.h"
#include "photoindex/index_update.h"
#include "photoindex/picture_page.h"
#include "pictures/manifest.h"
#include "pictures/picture_journal.h"
#include "pictures/shot_time.h"
#include "platform/folder_tree.h"

namespace tovrex {
namespace {

// A page is a few hundred bytes; one this long is not ours.
constexpr std::size_t kLongestPage = 4096;

bool IsStemCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
}

// NAME.ext or NAME-n.ext with a seven-character time-stamp NAME, as the
// download names pictures and pages.
bool IsOwnFileName(const std::string& name, std::string_view extension) {
  if (name.size() < 7 + extension.size() || !name.ends_with(extension)) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    if (!IsStemCharacter(name[i])) return false;
  }
  const std::string_view rest =
      std::string_view(name).substr(7, name.size() - 7 - extension.size());
  if (rest.empty()) return true;
  if (rest.size() < 2 || rest[0] != '-') return false;
  for (const char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsPictureOrPage(const std::string& name) {
  return IsOwnFileName(name, ".jpg") || IsOwnFileName(name, ".pmp") || IsOwnFileName(name, ".htm");
}

// A picture or page of a name made from a pattern, in a folder a journal
// names.
bool IsPatternPictureOrPage(const std::string& name) {
  return name.size() > 4 &&
         (name.ends_with(".jpg") || name.ends_with(".pmp") || name.ends_with(".htm"));
}

// Temporary files of pictures, pages, the journal and the checksum list, and
// the page writes of earlier versions (NAME.htm.new). `top`: the output
// folder itself, where names of the copy time are the program's; in a
// subfolder a journal names, every picture or page is.
int RemoveLeftovers(const std::string& folder, bool top) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    const std::optional<std::string> final = FinalNameOfTemporary(name);
    bool ours = false;
    if (final) {
      ours = top ? IsPictureOrPage(*final) || *final == kJournalName || *final == kManifestName
                 : IsPatternPictureOrPage(*final);
    } else if (top) {
      ours = name.ends_with(".htm.new") && IsOwnFileName(name.substr(0, name.size() - 4), ".htm");
    }
    // RemoveFile never takes a folder.
    if (ours && RemoveFile(JoinPath(folder, name))) ++removed;
  }
  return top ? removed + RemoveIndexLeftovers(folder) : removed;
}

bool StillTheNamedPicture(const std::string& path, const FileIdentity& recorded) {
  FileIdentity now;
  if (!IdentityOf(path, now) || !now.regular || now.size != recorded.size) return false;
  // Where the system tells no identities, the size has to do. A file number
  // is given again to a new file once the old one is gone: the time of its
  // last change tells them apart.
  return recorded.inode == 0 || (now.SameFile(recorded) && now.modified == recorded.modified);
}

// The folder of a unit's files is still a real folder inside the output
// folder (nothing of the unit is written through a link).
bool InRealFolder(const std::string& outputFolder, const std::string& relativePath) {
  const std::size_t slash = relativePath.rfind('/');
  if (slash == std::string::npos) return true;
  const FileResult r = FindRealFolders(outputFolder, relativePath.substr(0, slash));
  if (!r) DebugLine("recovery: " + r.detail);
  return static_cast<bool>(r);
}

FileResult FinishPage(const std::string& folder, const JournalRecord& record) {
  const std::string path = JoinPath(folder, PageNameOf(record.picture));
  std::string there;
  if (ReadFileUpTo(path, kLongestPage, there) &&
      there == PicturePageText(record.picture, record.record)) {
    return {};
  }
  return WritePicturePage(folder, record.picture, record.record, ShotSeconds(record.record));
}

// A picture named by a run that could not give it its time gets it now.
void FinishPictureTime(const std::string& path, const JournalRecord& record) {
  const std::optional<std::int64_t> shot = ShotSeconds(record.record);
  FileIdentity now;
  if (!shot || !IdentityOf(path, now) || now.modified == *shot * 1000000000) return;
  const FileResult dated = DateByShotTime(path, *record.record);
  if (!dated) DebugLine("recovery: " + dated.detail);
}

IndexOutcome FinishEntry(const std::string& folder, const JournalRecord& record,
                         MessageSink& messages) {
  bool listed = false;
  const FileResult looked =
      IndexListsLine(folder, IndexEntryLine(record.picture, record.record), listed);
  if (looked && listed) return IndexOutcome::Added;
  return AddIndexEntry(folder, record.picture, record.record, messages);
}

// The lines of the unit's files that are still its own (`ours`, in the
// order of the record's files).
FileResult FinishManifest(const std::string& folder, const JournalRecord& record,
                          const std::vector<bool>& ours) {
  std::vector<ManifestEntry> lines;
  if (!record.digest.empty() && ours[0]) lines.push_back({record.digest, record.picture});
  if (!record.sibling.empty() && !record.siblingDigest.empty() && ours[1]) {
    lines.push_back({record.siblingDigest, record.sibling});
  }
  return AddToManifest(folder, lines);
}

// The empty claim of the page of a picture that never got its name.
void DropPageClaim(const std::string& folder, const JournalRecord& record) {
  if (!record.html) return;
  const std::string path = JoinPath(folder, PageNameOf(record.picture));
  FileIdentity page;
  if (IdentityOf(path, page) && page.regular && page.size == 0) (void)RemoveFile(path);
}

// A unit whose naming was stopped before its last file had its name: the
// files it had named already go (they are still the ones it wrote), so that
// no half of a pair is left.
void TakeBackUnit(const std::string& folder, const JournalRecord& record) {
  const auto files = record.Files();
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    const std::string path = JoinPath(folder, files[i].first);
    if (StillTheNamedPicture(path, files[i].second) && files[i].second.inode != 0) {
      DebugLine("recovery: taking back " + files[i].first);
      (void)RemoveFile(path);
    }
  }
  DropPageClaim(folder, record);
}

}  // namespace

FolderRecovery RecoverOutputFolder(const std::string& outputFolder, MessageSink& messages) {
  FolderRecovery recovery;
  const FileResult restored = RestoreInterruptedIndex(outputFolder);
  if (!restored) DebugLine("recovery: " + restored.detail);

  std::vector<JournalRecord> records;
  const FileResult read = ReadJournal(outputFolder, records);
  if (!read) DebugLine("recovery: " + read.detail);
  std::vector<JournalRecord> open;  // units that could not be finished now either
  std::vector<std::string> subfolders;
  for (JournalRecord& record : records) {
    const std::string folder = FolderOf(record.picture);
    if (record.picture.find('/') != std::string::npos &&
        std::find(subfolders.begin(), subfolders.end(), folder) == subfolders.end()) {
      subfolders.push_back(folder);
    }
    if (!InRealFolder(outputFolder, record.picture)) continue;
    const auto files = record.Files();
    // The file named last tells whether the unit got its names.
    const std::string last = JoinPath(outputFolder, files.back().first);
    if (!StillTheNamedPicture(last, files.back().second)) {
      TakeBackUnit(outputFolder, record);
      continue;
    }
    DebugLine("recovery: finishing " + record.picture);
    SavedPicture saved;
    saved.file = record.picture;
    // A copy moved in: gcc 12 takes a copy assigned here for a read of the
    // string before it is made (-Wmaybe-uninitialized).
    saved.cameraFile = std::string(record.sibling);
    // Which files are still the unit's, before any of them is given its time.
    std::vector<bool> ours;
    for (const auto& [name, identity] : files) {
      ours.push_back(StillTheNamedPicture(JoinPath(outputFolder, name), identity));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (ours[i]) FinishPictureTime(JoinPath(outputFolder, files[i].first), record);
    }
    bool again = false;  // the unit stays open for the next run
    if (record.html) {
      saved.page = PageNameOf(record.picture);
      saved.pageResult = FinishPage(outputFolder, record);
      if (!saved.pageResult) DropPageClaim(outputFolder, record);
      saved.entry = FinishEntry(outputFolder, record, messages);
      // A page name that another file holds stays so: that unit is closed,
      // its failure told. Any other failure is tried again by the next run.
      again = !saved.pageResult && saved.pageResult.failureNumber != FailFileAlreadyOpen;
    }
    if (record.manifest) {
      saved.manifest = FinishManifest(outputFolder, record, ours);
      if (!*saved.manifest) again = true;
    }
    recovery.finished.push_back(saved);
    if (again) {
      // Their times may have been given just now.
      FileIdentity now;
      if (IdentityOf(JoinPath(outputFolder, record.picture), now)) record.identity = now;
      if (!record.sibling.empty() && IdentityOf(JoinPath(outputFolder, record.sibling), now)) {
        record.siblingIdentity = now;
      }
      open.push_back(record);
    }
  }
  if (read) {
    const FileResult written = WriteJournal(outputFolder, open);
    if (!written) DebugLine("recovery: " + written.detail);
  }
  recovery.leftoversRemoved = RemoveLeftovers(outputFolder, true);
  for (const std::string& subfolder : subfolders) {
    if (InRealFolder(outputFolder, subfolder + "/x")) {
      recovery.leftoversRemoved += RemoveLeftovers(JoinPath(outputFolder, subfolder), false);
    }
  }
  return recovery;
}

}  // namespace tovrex
