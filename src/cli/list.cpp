// tovrex-cli list: the listing of the camera's pictures, one line a picture
// (cell, picture number, shot date and time, quality, shutter speed, flash,
// file size, and with --out the file that already holds it), then the
// total, on standard output; with --json one JSON document instead. The
// session ends as after
// a listing that the user leaves (Disconnect), or as after a failed one.
#include <cstdio>

#include "cli/commands.h"
#include "cli/list_json.h"
#include "cli/session_run.h"
#include "common/display_width.h"
#include "transfer/picture_info.h"

namespace tovrex::cli {

int RunList(const Options& options) {
  SessionRun run(options);
  const bool withFolder = !options.outputFolder.empty();
  if (const auto status = run.Open(CopyMode::Selective, false, withFolder)) return *status;
  CopySession& session = run.Session();
  session.Open();
  if (session.Closed()) return ExitStatusOf(session.ListingResult());
  if (options.json) {
    std::fputs(ListingJson(session, withFolder).c_str(), stdout);
    std::fflush(stdout);
    session.Cancel();
    return run.Interrupted() ? ResultCancelled : 0;
  }

  const Language l = run.TheLanguage();
  const auto text = [l](TextId id) { return Text(id, l); };
  // Columns by their width on the terminal: Japanese headings are wider
  // than their bytes suggest.
  const std::string header =
      PadToWidth(text(TextId::CliCell), 4, true) + " " +
      PadToWidth(text(TextId::CliPictureNumber), 4, true) + "  " +
      PadToWidth(text(TextId::lblC0), 8) + "  " + PadToWidth(text(TextId::lblC1), 8) + "  " +
      PadToWidth(text(TextId::lblC2Heading), 7) + "  " + PadToWidth(text(TextId::lblC3Heading), 6) +
      "  " + PadToWidth(text(TextId::lblC4), 5) + "  " + PadToWidth(text(TextId::lblC5), 10, true) +
      (withFolder ? "  " + text(TextId::CliInFolder) : std::string());
  // Quiet, the total alone remains.
  if (!options.quiet) std::printf("%s\n", header.c_str());
  int count = 0;
  long long total = 0;
  for (const CellNumber k : session.ShownCells()) {
    const Picture& picture = session.Pictures()[k];
    const auto v = PictureInfoValues(picture);
    // A file of either format.
    const std::string& there = session.HoldingOf(k).file;
    const std::string inFolder =
        withFolder ? "  " + (there.empty() ? std::string("-") : there) : std::string();
    if (!options.quiet) {
      std::printf("%4d %4d  %s  %s  %s  %s  %s  %10d%s\n", k.Number(), picture.number,
                  PadToWidth(v[0], 8).c_str(), PadToWidth(v[1], 8).c_str(),
                  PadToWidth(v[2], 7).c_str(), PadToWidth(v[3], 6).c_str(),
                  PadToWidth(v[4], 5).c_str(), static_cast<int>(picture.FileSize()),
                  inFolder.c_str());
    }
    ++count;
    total += picture.FileSize();
  }
  std::printf("%s: %d %s, %lld %s\n", text(TextId::CliTotal).c_str(), count,
              text(count == 1 ? TextId::CliOnePicture : TextId::CliPictures).c_str(), total,
              text(TextId::CliBytes).c_str());
  std::fflush(stdout);

  // Leaving the listing ends the session: Disconnect, port closed.
  session.Cancel();
  return run.Interrupted() ? ResultCancelled : 0;
}

}  // namespace tovrex::cli
