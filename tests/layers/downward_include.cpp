// Built against the header folder of the camera layer: the camera link is
// the layer below it, so this builds.
#include "camera/listing.h"
#include "link/camera_link.h"
