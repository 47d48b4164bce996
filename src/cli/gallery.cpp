// tovrex-cli gallery: the gallery of the folder of --out, gallery/index.html
// with its thumbnails, built anew from the pictures in the folder, holding
// the folder's lock as a copy does. The page's path and the counts go to
// standard output; pictures shown without a thumbnail or left out go to
// standard error. No camera is asked.
#include <cstdio>

#include "cli/commands.h"
#include "cli/gallery_report.h"
#include "common/texts.h"
#include "gallery/gallery_build.h"

namespace tovrex::cli {

int RunGallery(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  const LockedGalleryResult built = BuildGalleryLocked(options.outputFolder, language);
  if (!built.lock) {
    if (built.lock.state == FolderLockState::InUse) {
      std::fprintf(stderr, "%s%s\n", Text(TextId::FolderInUse, language).c_str(),
                   options.outputFolder.c_str());
      return kExitFolderInUse;
    }
    std::fprintf(stderr, "%s%s\n", Text(TextId::GalleryFailed, language).c_str(),
                 built.lock.failure.Place().c_str());
    return kExitOutputFolder;
  }
  return ReportGallery(built.gallery, language) ? 0 : kExitOutputFolder;
}

}  // namespace tovrex::cli
