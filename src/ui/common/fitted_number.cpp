#include "ui/common/fitted_number.h"

#include <QFontMetrics>
#include <QLabel>

namespace tovrex {
namespace {

constexpr int kSteps = 4;

}  // namespace

QString ShortenedNumber(std::int64_t value, NumberKind kind, int step) {
  if (step <= 0) return QString::number(value);
  static const char* const kByteUnits[] = {"KB", "MB", "GB", "TB"};
  static const char* const kCountUnits[] = {"k", "M", "G", "T"};
  const double base = kind == NumberKind::Bytes ? 1024.0 : 1000.0;
  double scaled = static_cast<double>(value);
  for (int i = 0; i < step; ++i) scaled /= base;
  const char* unit = (kind == NumberKind::Bytes ? kByteUnits : kCountUnits)[step - 1];
  const QString separator = kind == NumberKind::Bytes ? QStringLiteral(" ") : QString();
  return QString::number(scaled, 'f', scaled < 100 ? 1 : 0) + separator + QLatin1String(unit);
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
