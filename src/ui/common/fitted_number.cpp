/*
 * Chooses the text of a number by its width in the label's font, from plain digits through ever
 * larger units. The largest unit is returned even if it is still too wide.
 */
#include "ui/common/fitted_number.h"

#include <QFontMetrics>
#include <QLabel>

#include "ui/common/byte_figure.h"

namespace tovrex {
namespace {

constexpr int kSteps = 4;

}  // namespace

QString ShortenedNumber(std::int64_t value, NumberKind kind, int step) {
  if (step <= 0) return QString::number(value);
  if (kind == NumberKind::ByteSize) {
    // Byte sizes are divided by 1024 in ByteFigureAt; the counts below are divided by 1000.
    return QString::fromStdString(ByteFigureAt(value, step).WithUnit());
  }
  static const char* const kCountUnits[] = {"k", "M", "G", "T"};
  double scaled = static_cast<double>(value);
  for (int i = 0; i < step; ++i) scaled /= 1000.0;
  // `step` indexes the units directly, so for counts it must not exceed 4. 1234567 gives "1235k"
  // at step 1 and "1.2M" at step 2.
  return QString::number(scaled, 'f', scaled < 100 ? 1 : 0) + QLatin1String(kCountUnits[step - 1]);
}

bool FitsOnLabel(const QLabel& label, const QString& text) {
  return QFontMetrics(label.font()).horizontalAdvance(text) <= label.contentsRect().width();
}

QString FittedNumber(std::int64_t value, NumberKind kind, const QLabel& label) {
  const QFontMetrics metrics(label.font());
  const int room = label.contentsRect().width();
  QString text = QString::number(value);
  for (int step = 1; step <= kSteps && metrics.horizontalAdvance(text) > room; ++step) {
    text = ShortenedNumber(value, kind, step);
  }
  return text;
}

}  // namespace tovrex
