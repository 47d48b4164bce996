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
// Only ".jpg" and ".pmp" files (any letter case) are looked at, in the folder
// and in its subfolders down to kInventoryDepth levels (never through a
// symbolic link, hidden files and folders left out: platform/folder_tree.h),
// and of each only its first 126 bytes (and the comment after an Exif
// segment). A file that is no regular file (a symbolic link, a FIFO, a
// folder), cannot be read or is too short holds no picture.

#include <string>
#include <vector>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/settings.h"
#include "platform/file_safety.h"

namespace tovrex {

// Levels of subfolders looked into: as deep as a name pattern's folders go
// (name_pattern.h).
inline constexpr int kInventoryDepth = 3;

struct PictureInFolder {
  // The file of either format, the preferred one first: its path below the
  // folder ("75NE07K.jpg", "1997/05/75NE07K.jpg"); empty when the picture is
  // not there.
  std::string file;
  PictureFormat format = PictureFormat::Jpeg;
  // The file of each format that holds the picture; empty for none.
  std::string jpeg;
  std::string camera;
  const std::string& In(PictureFormat f) const { return f == PictureFormat::Jpeg ? jpeg : camera; }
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
// cell gets one file of each format at most, so that as many cells as
// possible find a file of that format; of several files of a format for one
// cell, the first path in byte order goes first. A lower cell is served
// first. `file` is the cell's file of the `preferred` format, else of the
// other.
//
// The files of `held` (paths below the folder) already stand for pictures and
// are left out.
FolderInventory TakeFolderInventory(const std::string& folder, const PictureTable& pictures,
                                    PictureFormat preferred,
                                    const std::vector<std::string>& held = {});

// A picture file below a folder as the inventory sees it, with the cells
// whose pictures it may hold by the bytes compared (none: it holds no
// listed picture, or is no picture file of ours at all).
struct FolderPictureFile {
  std::string path;  // below the folder
  PictureFormat format = PictureFormat::Jpeg;
  std::vector<CellNumber> cells;
  // Where the camera's JPEG stream (after its start-of-image marker) begins
  // in the file: 126 in a camera file and a plain JPEG file, later in one
  // with an Exif segment.
  std::int64_t streamAt = 126;
};

// Every ".jpg" and ".pmp" file the inventory looks at in `folder`, in the
// order of their paths, each with every listed cell of `pictures` it may
// hold (not one cell a file: a comparison of whole files decides).
FileResult ListFolderPictures(const std::string& folder, const PictureTable& pictures,
                              std::vector<FolderPictureFile>& files);

}  // namespace tovrex
