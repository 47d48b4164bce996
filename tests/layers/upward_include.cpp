// Built against the header folder of the camera layer: the copy session is
// two layers above it, so this must not build.
#include "transfer/copy_session.h"
