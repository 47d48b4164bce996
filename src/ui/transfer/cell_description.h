#pragma once
// What a screen reader says of a picture cell, its state in words and not
// by colour: "Picture 5, 24 May 1997 16:20, chosen, already in the folder".

#include <string>

#include "camera/cell_number.h"
#include "camera/picture_table.h"
#include "common/texts.h"
#include "transfer/cell.h"

namespace tovrex {

// The shot time of `picture` is left out when it has none.
std::string CellDescription(CellNumber cell, const Cell& state, const Picture& picture,
                            Language language);

// "24 May 1997 16:20" / "1997年5月24日 16:20"; empty when `picture` has no
// shot time.
std::string ShotTimeWords(const Picture& picture, Language language);

}  // namespace tovrex
