/*
 * Turns a listed session into JSON text. ListingJson walks the shown cells and makes one object
 * for each, and the helpers above it turn the camera's bytes and shot stamps into values Qt can
 * hold. Camera text goes through TextOfBytes, which checks UTF-8 by hand so that a broken byte is
 * kept as a character and not replaced.
 */
#include "cli/list_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>

namespace tovrex::cli {
namespace {

// The length of the valid UTF-8 sequence at `at` (no overlong form, no
// surrogate, nothing beyond U+10FFFF); 0 when there is none.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const unsigned char lead = byte(0);
  // Stays 0 for a byte that cannot start a longer sequence. Plain ASCII is among them: TextOfBytes
  // then takes it as Latin-1, which gives the same character.
  std::size_t length = 0;
  unsigned char low = 0x80;  // the second byte's range
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After E0 a second byte below A0 would be an overlong form, after ED one above 9F a
    // surrogate; F0 and F4 are bounded likewise against overlong forms and values past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // Must come before the later bytes are read: a text that ends in the middle of a sequence has
  // too few of them.
  if (length == 0 || at + length > text.size()) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Bytes as text: valid UTF-8 as it stands, any other byte as its Latin-1
// character.
QString TextOfBytes(const std::string& bytes) {
  QString text;
  for (std::size_t i = 0; i < bytes.size();) {
    if (const std::size_t length = Utf8SequenceAt(bytes, i)) {
      text += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
      i += length;
    } else {
      text += QChar(static_cast<unsigned char>(bytes[i]));
      // Only one byte is passed over, so a valid sequence right behind a stray byte is still
      // found.
      ++i;
    }
  }
  return text;
}

QString Trimmed(std::string text) {
  const std::size_t end = text.find_last_not_of(' ');
  // A text of blanks alone, or an empty one, gives npos and becomes empty; blanks in front stay.
  text.resize(end == std::string::npos ? 0 : end + 1);
  return TextOfBytes(text);
}

QJsonValue ShotTimeOf(const std::optional<PictureRecord>& record) {
  const std::optional<LocalDateTime> when = record ? ShotTime(*record) : std::nullopt;
  if (!when) return QJsonValue::Null;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when->year, when->month,
                when->day, when->hour, when->minute, when->second);
  return QString::fromLatin1(text);
}

}  // namespace

std::string ListingJson(const CopySession& session, bool withFolder) {
  QJsonArray pictures;
  for (const CellNumber cell : session.ShownCells()) {
    const Picture& picture = session.Pictures()[cell];
    const std::optional<PictureRecord>& r = picture.record;
    QJsonObject entry;
    // QJsonObject sorts its keys, so the order of these assignments does not show in the output.
    entry["cell"] = cell.Number();
    entry["pictureNumber"] = picture.number;
    entry["shotTime"] = ShotTimeOf(r);
    // A picture whose record never came has empty fields.
    entry["quality"] = r ? TextOfBytes(QualityText(r->quality)) : QString();
    entry["shutter"] = r ? Trimmed(ShutterText(r->shutter)) : QString();
    entry["flash"] = r && r->flash;
    entry["rotation"] = r ? Trimmed(RotationText(r->rotation)) : QString();
    entry["text"] = r ? TextOfBytes(r->text) : QString();
    entry["fileSize"] = picture.FileSize();
    if (withFolder) {
      // A file of either format.
      const std::string& file = session.HoldingOf(cell).file;
      entry["inFolder"] =
          file.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(TextOfBytes(file));
    }
    pictures.append(entry);
  }
  return QJsonDocument(pictures).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace tovrex::cli
