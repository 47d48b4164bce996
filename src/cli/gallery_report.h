#pragma once
// What tovrex-cli tells of a gallery build (the gallery command and copy
// --gallery): the pictures shown without a thumbnail or left out on standard
// error, the page's path and the counts on standard output, or why the
// gallery could not be written.

#include "common/texts.h"
#include "gallery/gallery_build.h"

namespace tovrex::cli {

// Prints `gallery`; false when it could not be written.
bool ReportGallery(const GalleryResult& gallery, Language language);

}  // namespace tovrex::cli
