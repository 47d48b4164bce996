#pragma once
// The listing of tovrex-cli as one JSON document: an array of the camera's
// pictures, each with its cell, picture number, shot time (ISO 8601, local
// time, null when the stamp is no real date), quality, shutter speed, flash,
// rotation, the picture's own text, the camera file's size and, when the
// output folder was looked at, the file there that already holds it (null
// when none).

#include <string>

#include "transfer/copy_session.h"

namespace tovrex::cli {

std::string ListingJson(const CopySession& session, bool withFolder);

// `text` as a JSON string with its quotes. Bytes that are no UTF-8 (the
// camera's own text is bytes) are taken as Latin-1 characters.
std::string JsonString(const std::string& text);

}  // namespace tovrex::cli
