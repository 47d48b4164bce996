#pragma once
// The listing of tovrex-cli as one JSON document: an array of the camera's
// pictures, each with its cell, picture number, shot time (ISO 8601, local
// time, null when the stamp is no real date), quality, shutter speed, flash,
// rotation, the picture's own text, the camera file's size and, when the
// output folder was looked at, the file there that already holds it (null
// when none). The camera's own text is bytes: a byte that is no part of valid
// UTF-8 is taken as its Latin-1 character.

#include <string>

#include "transfer/copy_session.h"

namespace tovrex::cli {

std::string ListingJson(const CopySession& session, bool withFolder);

}  // namespace tovrex::cli
