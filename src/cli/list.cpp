// tovrex-cli list: the listing of the transfer window, printed one line per
// picture (cell, picture number, shot date and time, quality, shutter speed,
// flash, file size), then the total. The session ends as after a finished
// listing that the user leaves (Disconnect), or as after a failed one.
#include <cstdio>

#include "cli/commands.h"
#include "cli/transfer_run.h"
#include "transfer/picture_info.h"

namespace tovrex::cli {

int RunList(const Options& options) {
  TransferRun run(options);
  if (const auto status = run.Open(1, false)) return *status;
  TransferModel& model = run.Model();
  model.Load();
  if (model.Closed()) return ExitStatusOf(model.ListingResult());

  const Language l = run.TheLanguage();
  const auto text = [l](TextId id) { return Text(id, l).c_str(); };
  std::printf("%4s %4s  %-8s  %-8s  %-7s  %-6s  %-5s  %10s\n", text(TextId::CliCell),
              text(TextId::CliPictureNumber), text(TextId::lblC0), text(TextId::lblC1),
              text(TextId::lblC2Heading), text(TextId::lblC3Heading), text(TextId::lblC4),
              text(TextId::lblC5));
  const PictureTable& t = model.Pictures();
  int count = 0;
  long long total = 0;
  for (int k = 1; k <= kCellCount && model.CellAt(k).shown; ++k) {
    const auto v = PictureInfoValues(t, k);
    std::printf("%4d %4d  %-8s  %-8s  %-7s  %-6s  %-5s  %10d\n", k, t.PictureNumber[k],
                v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(),
                static_cast<int>(t.PictureFileSize[k]));
    ++count;
    total += t.PictureFileSize[k];
  }
  std::printf("%s: %d %s, %lld %s\n", text(TextId::CliTotal), count, text(TextId::CliPictures),
              total, text(TextId::CliBytes));
  std::fflush(stdout);

  // Leaving the window: Disconnect, port closed.
  model.CancelClicked();
  return run.Interrupted() ? ResultCancelled : 0;
}

}  // namespace tovrex::cli
