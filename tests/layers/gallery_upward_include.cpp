// Built against the header folder of the gallery layer: the copy session is
// the layer above it, so this must not build.
#include "transfer/copy_session.h"
