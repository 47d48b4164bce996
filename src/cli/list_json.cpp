#include "cli/list_json.h"

#include <cstdio>

#include "photoindex/info_text_pieces.h"
#include "pictures/shot_time.h"

namespace tovrex::cli {
namespace {

// Whether `text` from `at` holds a whole UTF-8 sequence; its length or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string Trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = Utf8SequenceAt(text, i)) {
      out += text.substr(i, length);
      i += length;
    } else {
      // A byte of the camera's text: its Latin-1 character in UTF-8.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out + "\"";
}

std::string ListingJson(const CopySession& session, bool withFolder) {
  const PictureTable& t = session.Pictures();
  std::string json = "[";
  for (int k = 1; k <= kCellCount && session.CellAt(k).shown; ++k) {
    const std::string& s = t.PictureInfoText[k];
    std::string shot = "null";
    if (const auto when = ShotTime(s)) {
      char text[32];
      std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", when->year, when->month,
                    when->day, when->hour, when->minute, when->second);
      shot = text;
    }
    json += k == 1 ? "\n" : ",\n";
    json += "  {\"cell\": " + std::to_string(k) +
            ", \"pictureNumber\": " + std::to_string(t.PictureNumber[k]) +
            ", \"shotTime\": " + shot + ", \"quality\": " + JsonString(InfoPiece(s, 20, 3)) +
            ", \"shutter\": " + JsonString(Trimmed(InfoPiece(s, 75, 6))) +
            ", \"flash\": " + (InfoPiece(s, 88, 3) == "ON " ? "true" : "false") +
            ", \"rotation\": " + JsonString(Trimmed(InfoPiece(s, 66, 8))) +
            ", \"text\": " + JsonString(InfoPiece(s, 24, 19)) +
            ", \"fileSize\": " + std::to_string(t.PictureFileSize[k]);
    if (withFolder) {
      // A file of either format.
      const std::string& file = session.HoldingOf(k).file;
      json += ", \"inFolder\": " + (file.empty() ? std::string("null") : JsonString(file));
    }
    json += "}";
  }
  return json + (json.size() > 1 ? "\n]\n" : "]\n");
}

}  // namespace tovrex::cli
