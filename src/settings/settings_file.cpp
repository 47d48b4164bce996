#include "settings/settings_file.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace tovrex {
namespace {

constexpr std::size_t kPrintZone = 14;
constexpr const char* kLineEnd = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A folder that would not read back as it stands is written in quotes: one
// with a comma or a line break in it, or with a blank or a quote in front.
bool NeedsQuotes(const std::string& text) {
  if (text.empty()) return false;
  if (IsBlank(text.front()) || text.front() == '"') return true;
  return text.find_first_of(",\r\n") != std::string::npos;
}

std::string FormatText(const std::string& text) {
  // A folder holding a quote as well cannot be quoted; it is written as it is.
  if (NeedsQuotes(text) && text.find('"') == std::string::npos) return '"' + text + '"';
  return text;
}

// Reads the items of a settings file one after the other.
class ItemReader {
 public:
  explicit ItemReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  std::optional<std::string_view> NextNumber() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    const std::size_t start = pos_;
    while (!AtEnd() && text_[pos_] != ',' && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_])) {
      ++pos_;
    }
    const std::string_view item = text_.substr(start, pos_ - start);
    SkipSeparator();
    return item;
  }

  std::optional<std::string> NextText() {
    SkipBlanks();
    if (AtEnd()) return std::nullopt;
    std::string item;
    if (text_[pos_] == '"') {
      const std::size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) return std::nullopt;
      item = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      // Whatever follows the closing quote up to the separator is ignored.
      while (!AtEnd() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    } else {
      const std::size_t start = pos_;
      while (!AtEnd() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
      item = std::string(text_.substr(start, pos_ - start));
    }
    SkipSeparator();
    return item;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }

  // Blanks, then at most one comma or one line end (CR LF, LF or CR).
  void SkipSeparator() {
    SkipBlanks();
    if (AtEnd()) return;
    if (text_[pos_] == ',') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      ++pos_;
      if (!AtEnd() && text_[pos_] == '\n') ++pos_;
    } else if (text_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Digits with an optional sign, decimal point and exponent ("12", "-0.5",
// ".5", "1E3"); anything else is text, not a number.
std::optional<double> ParseNumber(std::string_view item) {
  if (item.empty()) return std::nullopt;
  bool negative = false;
  if (item.front() == '+' || item.front() == '-') {
    negative = item.front() == '-';
    item.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < item.size() && item[i] >= '0' && item[i] <= '9') ++i, ++digits;
  if (i < item.size() && item[i] == '.') {
    ++i;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < item.size() && (item[i] == 'e' || item[i] == 'E')) {
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != item.size()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
  if (error != std::errc() || end != item.data() + item.size()) return std::nullopt;
  return negative ? -value : value;
}

// A whole number is rounded half to even, as a conversion to an integer does.
std::optional<std::int16_t> ParseInt16(std::string_view item) {
  const std::optional<double> value = ParseNumber(item);
  if (!value) return std::nullopt;
  const double rounded = std::nearbyint(*value);
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}

std::optional<float> ParseFloat(std::string_view item) {
  const std::optional<double> value = ParseNumber(item);
  if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

std::string FormatSettingsNumber(float value) {
  if (value == 0 || std::isnan(value)) value = 0;  // no sign for zero
  char digits[64];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
  std::string text(digits, error == std::errc() ? end : digits);
  // The shortest form of a value below 1 has no zero in front of the point.
  if (text.size() > 1 && text[0] == '0' && text[1] == '.') text.erase(0, 1);
  return (value < 0 ? "-" : " ") + text + " ";
}

std::string FormatSettingsFile(const Settings& s) {
  std::string out;
  const std::int16_t jpeg = s.JpegOutput == PictureFormat::Jpeg ? 1 : 0;
  for (const std::int16_t value : {s.PortNumber, s.SpeedIndex, s.UiLanguage, s.HtmlOption, jpeg}) {
    out += FormatSettingsNumber(value);
    out += kLineEnd;
  }
  out += FormatText(s.OutputFolder);
  out += kLineEnd;
  std::string left = FormatSettingsNumber(s.WindowLeft);
  // The next zone begins after the column the first number ended in.
  left.resize((left.size() / kPrintZone + 1) * kPrintZone, ' ');
  out += left;
  out += FormatSettingsNumber(s.WindowTop);
  out += kLineEnd;
  return out;
}

std::optional<Settings> ParseSettingsFile(std::string_view text) {
  ItemReader reader(text);
  Settings s;
  std::int16_t jpeg = 1;
  for (std::int16_t* target : {&s.PortNumber, &s.SpeedIndex, &s.UiLanguage, &s.HtmlOption, &jpeg}) {
    const std::optional<std::string_view> item = reader.NextNumber();
    if (!item) return std::nullopt;
    const std::optional<std::int16_t> value = ParseInt16(*item);
    if (!value) return std::nullopt;
    *target = *value;
  }
  // 1 is JPEG output; the window shows any other value as camera files and
  // keeps 0.
  s.JpegOutput = jpeg == 1 ? PictureFormat::Jpeg : PictureFormat::Camera;
  std::optional<std::string> folder = reader.NextText();
  // An empty folder names no folder; the file is damaged.
  if (!folder || folder->empty()) return std::nullopt;
  s.OutputFolder = std::move(*folder);
  for (float* target : {&s.WindowLeft, &s.WindowTop}) {
    const std::optional<std::string_view> item = reader.NextNumber();
    if (!item) return std::nullopt;
    const std::optional<float> value = ParseFloat(*item);
    if (!value) return std::nullopt;
    *target = *value;
  }
  return s;
}

}  // namespace tovrex
