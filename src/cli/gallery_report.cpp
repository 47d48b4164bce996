/*
 * Prints what became of a gallery build: first the pictures with problems, then either the one
 * line of failure or the page and its counts, and returns which of the two it was.
 */
#include "cli/gallery_report.h"

#include <cstdio>

namespace tovrex::cli {

bool ReportGallery(const GalleryResult& gallery, Language language) {
  for (const GalleryProblem& problem : gallery.problems) {
    std::fprintf(stderr, "%s\n", GalleryProblemText(problem, language).c_str());
  }
  std::fflush(stderr);
  // The problems are already printed, so a failed build shows them too.
  if (!gallery.result) {
    std::fprintf(stderr, "%s%s\n", Text(TextId::GalleryFailed, language).c_str(),
                 gallery.result.Place().c_str());
    return false;
  }
  std::printf("%s%s\n", Text(TextId::GalleryWritten, language).c_str(), gallery.page.c_str());
  std::printf("%s\n",
              FillText(Text(TextId::GallerySummary, language),
                       {std::to_string(gallery.pictures), std::to_string(gallery.thumbnailsMade),
                        std::to_string(gallery.thumbnailsRemoved)})
                  .c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace tovrex::cli
