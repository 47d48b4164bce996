#pragma once
// The two flag pictures of the language switch, drawn by the program itself
// at 32 x 32 pixels on a transparent ground.

#include <QPixmap>

namespace tovrex {

inline constexpr int kFlagPictureSize = 32;

QPixmap DrawJapanFlag();
QPixmap DrawUnitedStatesFlag();

}  // namespace tovrex
