#include "photoindex/picture_page.h"

#include "common/debug_output.h"
#include "common/paths.h"
#include "photoindex/index_lines.h"
#include "photoindex/info_text_pieces.h"
#include "platform/file_safety.h"

namespace tovrex {

std::string PageNameOf(const std::string& outputFileName) {
  const std::size_t keep = outputFileName.size() >= 3 ? outputFileName.size() - 3 : 0;
  return outputFileName.substr(0, keep) + "htm";
}

std::string PicturePageText(const std::string& outputFileName, const std::string& infoText) {
  const std::string crlf = "\r\n";
  std::string page;
  page += "<HTML>" + crlf;
  page += "<HEAD>" + crlf;
  page += "<TITLE>" + InfoPiece(infoText, 1, 19) + "</TITLE>" + crlf;
  page += "</HEAD>" + crlf;
  page += kBodyTagLine + crlf;
  page += "<P>" + ShotSummary(infoText) + "    " + crlf;
  // The link spells the index page exactly as it is created: on a file system
  // that tells cases apart, "dscindex.htm" would not reach "DSCINDEX.htm".
  page += "<A HREF=\"DSCINDEX.htm\">INDEX</A></P>" + crlf;
  page += "<IMG SRC=\"" + outputFileName + "\" WIDTH =640 HEIGHT =480></P>" + crlf;
  page += "</BODY>" + crlf;
  page += "</HTML>" + crlf;
  return page;
}

void WritePicturePage(const std::string& outputFolder, const std::string& outputFileName,
                      const std::string& infoText) {
  const std::string path = JoinPath(outputFolder, PageNameOf(outputFileName));
  const FileResult r = WriteFileReplacing(path, PicturePageText(outputFileName, infoText));
  if (!r) DebugLine("picture page not written: " + r.detail);
}

}  // namespace tovrex
