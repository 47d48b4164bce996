#pragma once
// What a screen reader says of a picture cell, its state in words and not
// by colour: "Picture 5, 24 May 1997 16:20, chosen, already in the folder".

#include <string>

#include "common/texts.h"
#include "transfer/cell.h"

namespace tovrex {

// `infoText` is the picture's information text (its shot time is left out
// when the text holds none).
std::string CellDescription(int cell, const Cell& state, const std::string& infoText,
                            Language language);

// "24 May 1997 16:20" / "1997年5月24日 16:20"; empty when `infoText` holds no
// shot time.
std::string ShotTimeWords(const std::string& infoText, Language language);

}  // namespace tovrex
