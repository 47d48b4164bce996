#pragma once
// The HTML page of one saved picture, next to the picture file.

#include <string>

namespace tovrex {

// Writes the page of the picture file `outputFileName` (name without folder)
// into `outputFolder`; `infoText` is the picture's 94-character information
// text. A failure ends the page without a message (the download goes on).
// The page is written beside its final name and renamed into place, so a
// failure leaves no half-written page: an earlier page of that name stays as
// it was, and otherwise there is none.
void WritePicturePage(const std::string& outputFolder, const std::string& outputFileName,
                      const std::string& infoText);

// The page name of a picture file: the name without its last three characters,
// followed by "htm".
std::string PageNameOf(const std::string& outputFileName);

// The ten lines of the page, each ending with CR LF.
std::string PicturePageText(const std::string& outputFileName, const std::string& infoText);

}  // namespace tovrex
