#include "photoindex/picture_page.h"

#include <cerrno>

#include "common/debug_output.h"
#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "platform/file_safety.h"

namespace tovrex {

std::string PageNameOf(const std::string& outputFileName) {
  const std::size_t keep = outputFileName.size() >= 3 ? outputFileName.size() - 3 : 0;
  return outputFileName.substr(0, keep) + "htm";
}

std::string PicturePageText(const std::string& outputFileName,
                            const std::optional<PictureRecord>& record) {
  const std::string crlf = "\r\n";
  std::string page;
  page += "<HTML>" + crlf;
  page += "<HEAD>" + crlf;
  // The shot stamp and a blank.
  page += "<TITLE>" + (record ? StampText(record->shot) + " " : std::string()) + "</TITLE>" + crlf;
  page += "</HEAD>" + crlf;
  page += kBodyTagLine + crlf;
  page += "<P>" + ShotSummary(record) + "    " + crlf;
  // The link spells the index page exactly as it is created: on a file system
  // that tells cases apart, "dscindex.htm" would not reach "DSCINDEX.htm".
  page += "<A HREF=\"DSCINDEX.htm\">INDEX</A></P>" + crlf;
  page += "<IMG SRC=\"" + outputFileName + "\" WIDTH =640 HEIGHT =480></P>" + crlf;
  page += "</BODY>" + crlf;
  page += "</HTML>" + crlf;
  return page;
}

namespace {

FileResult PutInPlace(const std::string& written, const std::string& path) {
  FileIdentity there;
  FileResult r = IdentityOf(path, there);
  if (IsMissingFile(r)) return RenameNoReplace(written, path);
  if (!r) return r;
  // Only an empty file is replaced: it holds nothing to lose.
  if (there.regular && there.size == 0) return RenameReplacing(written, path);
  r = FailureFromErrno(EEXIST, "write page", path);
  r.reason = "the name is taken by another file";
  return r;
}

}  // namespace

FileResult WritePicturePage(const std::string& outputFolder, const std::string& outputFileName,
                            const std::optional<PictureRecord>& record,
                            std::optional<std::int64_t> time, FileResult* dated) {
  const std::string name = PageNameOf(outputFileName);
  const std::string path = JoinPath(outputFolder, name);
  FileWriter page;
  FileResult r = page.CreateTemporary(outputFolder, name);
  if (!r) {
    r.path = path;
    DebugLine("picture page not written: " + r.detail);
    return r;
  }
  const std::string written = page.Path();
  r = page.Write(PicturePageText(outputFileName, record));
  if (r && time) {
    FileResult timed = page.SetTimes(*time);
    if (!timed) {
      timed.path = path;
      DebugLine("picture page keeps the time of its writing: " + timed.detail);
    }
    if (dated != nullptr) *dated = timed;
  }
  if (r) r = page.Flush();
  const FileResult closed = page.Close();
  if (r) r = closed;
  if (r) r = PutInPlace(written, path);
  if (r) r = FlushFolder(outputFolder);
  if (!r) {
    (void)RemoveFile(written);
    r.path = path;
    DebugLine("picture page not written: " + r.detail);
  }
  return r;
}

}  // namespace tovrex
