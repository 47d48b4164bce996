#pragma once
// Which of the camera's pictures the output folder holds already, told by
// the files' contents, whatever they are called now.
//
// A JPEG file this program wrote begins with its header (jpeg_header.h),
// perhaps with an Exif segment after the JFIF segment (exif_segment.h), and
// its comment carries the picture's information text: it holds the picture
// of a cell whose text equals it except for the cell number at its end (that
// number changes when pictures are deleted on the camera), and whose camera
// file is as long as the file less its Exif segment. A camera file (".pmp")
// holds the picture whose 124-byte record and size it has.
//
// Only ".jpg" and ".pmp" files (any letter case) of the folder itself are
// looked at, and of each only its first 126 bytes (and the comment after an
// Exif segment). A file that is no regular file (a symbolic link, a FIFO, a
// folder), cannot be read or is too short holds no picture.

#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/settings.h"
#include "platform/file_safety.h"

namespace tovrex {

struct PictureInFolder {
  std::string file;  // name in the folder; empty when the picture is not there
  PictureFormat format = PictureFormat::Jpeg;
};

struct FolderInventory {
  // ok, or why the folder could not be read; a folder that does not exist is
  // an empty one.
  FileResult scan;
  CellArray<PictureInFolder> cells;

  bool Has(CellNumber cell) const { return !cells[cell].file.empty(); }
};

// The file of `folder` that holds the picture of each listed cell of
// `pictures` (a cell with a picture number and a decoded record).
//
// Two cells can hold pictures that look alike in every byte compared (two
// shots in the same second with the same settings), and one picture can be
// in the folder more than once. A file stands for one cell at most and a
// cell gets one file at most, so that as many cells as possible find a file;
// of several files for one cell, one of the `preferred` format goes first,
// then the first name in byte order. A lower cell is served first.
//
// The files of `held` (names in the folder) already stand for pictures and
// are left out.
FolderInventory TakeFolderInventory(const std::string& folder, const PictureTable& pictures,
                                    PictureFormat preferred,
                                    const std::vector<std::string>& held = {});

}  // namespace tovrex
