// Built against the header folder of the gallery layer: it reads pictures
// through the layers below it, so this builds.
#include "camera/picture_record.h"
#include "gallery/gallery_build.h"
#include "pictures/jpeg_header.h"
#include "platform/folder_tree.h"
