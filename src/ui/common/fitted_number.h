#pragma once
// A number on a label of fixed width: in plain decimal digits when they fit,
// otherwise shortened to KB, MB, GB, TB (bytes) or k, M, G (counts).

#include <QString>
#include <cstdint>

class QLabel;

namespace tovrex {

enum class NumberKind { ByteSize, Count };

// Whether `text` fits `label` on one line as it is laid out now.
bool FitsOnLabel(const QLabel& label, const QString& text);

// The text of `value` that fits `label` as it is laid out now.
QString FittedNumber(std::int64_t value, NumberKind kind, const QLabel& label);

// The shortened forms, longest first: "77309411328", then "73728.0 MB" ...
// (exposed for tests).
QString ShortenedNumber(std::int64_t value, NumberKind kind, int step);

}  // namespace tovrex
