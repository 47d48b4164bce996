#include "photoindex/picture_page.h"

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
  // A page beside its picture in a subfolder reaches the index by going up.
  std::string up;
  for (const char c : outputFileName) {
    if (c == '/') up += "../";
  }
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
  page += "<A HREF=\"" + up + "DSCINDEX.htm\">INDEX</A></P>" + crlf;
  page += "<IMG SRC=\"" + LinkOf(NameOf(outputFileName)) + "\" WIDTH =640 HEIGHT =480></P>" + crlf;
  page += "</BODY>" + crlf;
  page += "</HTML>" + crlf;
  return page;
}

FileResult WritePicturePage(const std::string& outputFolder, const std::string& outputFileName,
                            const std::optional<PictureRecord>& record,
                            std::optional<std::int64_t> time, FileResult* dated) {
  const std::string path = JoinPath(outputFolder, PageNameOf(outputFileName));
  ReplaceOptions options;
  options.mode = ReplaceOptions::kNewFileMode;
  options.time = time;
  // The empty claim the picture's download made for it, and nothing else.
  options.keepOtherFiles = true;
  FileResult timed;
  FileResult r = WriteFileReplacing(path, PicturePageText(outputFileName, record), options, &timed);
  if (!timed) DebugLine("picture page keeps the time of its writing: " + timed.detail);
  if (dated != nullptr) *dated = timed;
  if (!r) {
    r.path = path;
    DebugLine("picture page not written: " + r.detail);
  }
  return r;
}

}  // namespace tovrex
