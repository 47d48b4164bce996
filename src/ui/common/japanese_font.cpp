/*
 * Asks Qt's font database for families that support Japanese; none means false.
 */
#include "ui/common/japanese_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tovrex {

bool JapaneseFontInstalled() { return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty(); }

}  // namespace tovrex
