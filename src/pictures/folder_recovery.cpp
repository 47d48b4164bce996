#include "pictures/folder_recovery.h"

#include <optional>

#include "common/debug_output.h"
#include "common/file_errors.h"
#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_search.h"
#include "photoindex/index_update.h"
#include "photoindex/picture_page.h"
#include "pictures/picture_journal.h"
#include "pictures/shot_time.h"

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

// Temporary files of pictures, pages and the journal, and the page writes of
// earlier versions (NAME.htm.new).
int RemoveLeftovers(const std::string& folder) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    const std::optional<std::string> final = FinalNameOfTemporary(name);
    const bool ours = final ? IsPictureOrPage(*final) || *final == kJournalName
                            : name.ends_with(".htm.new") &&
                                  IsOwnFileName(name.substr(0, name.size() - 4), ".htm");
    // RemoveFile never takes a folder.
    if (ours && RemoveFile(JoinPath(folder, name))) ++removed;
  }
  return removed + RemoveIndexLeftovers(folder);
}

bool StillTheNamedPicture(const std::string& path, const FileIdentity& recorded) {
  FileIdentity now;
  if (!IdentityOf(path, now) || !now.regular || now.size != recorded.size) return false;
  // Where the system tells no identities, the size has to do. A file number
  // is given again to a new file once the old one is gone: the time of its
  // last change tells them apart.
  return recorded.inode == 0 || (now.SameFile(recorded) && now.modified == recorded.modified);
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

// The empty claim of the page of a picture that never got its name.
void DropPageClaim(const std::string& folder, const JournalRecord& record) {
  const std::string path = JoinPath(folder, PageNameOf(record.picture));
  FileIdentity page;
  if (IdentityOf(path, page) && page.regular && page.size == 0) (void)RemoveFile(path);
}

}  // namespace

FolderRecovery RecoverOutputFolder(const std::string& outputFolder, MessageSink& messages) {
  FolderRecovery recovery;
  const FileResult restored = RestoreInterruptedIndex(outputFolder);
  if (!restored) DebugLine("recovery: " + restored.detail);

  std::vector<JournalRecord> records;
  const FileResult read = ReadJournal(outputFolder, records);
  if (!read) DebugLine("recovery: " + read.detail);
  std::vector<JournalRecord> open;  // units whose page could not be written now either
  for (JournalRecord& record : records) {
    const std::string picture = JoinPath(outputFolder, record.picture);
    if (!StillTheNamedPicture(picture, record.identity)) {
      DropPageClaim(outputFolder, record);
      continue;
    }
    DebugLine("recovery: finishing " + record.picture);
    SavedPicture saved;
    saved.file = record.picture;
    saved.page = PageNameOf(record.picture);
    FinishPictureTime(picture, record);
    saved.pageResult = FinishPage(outputFolder, record);
    if (!saved.pageResult) DropPageClaim(outputFolder, record);
    saved.entry = FinishEntry(outputFolder, record, messages);
    recovery.finished.push_back(saved);
    // A page name that another file holds stays so: that unit is closed,
    // its failure told. Any other failure is tried again by the next run.
    if (!saved.pageResult && saved.pageResult.failureNumber != FailFileAlreadyOpen) {
      // Its time may have been given just now.
      FileIdentity now;
      if (IdentityOf(picture, now)) record.identity = now;
      open.push_back(record);
    }
  }
  if (read) {
    const FileResult written = WriteJournal(outputFolder, open);
    if (!written) DebugLine("recovery: " + written.detail);
  }
  recovery.leftoversRemoved = RemoveLeftovers(outputFolder);
  return recovery;
}

}  // namespace tovrex
