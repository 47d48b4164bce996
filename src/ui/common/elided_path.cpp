#include "ui/common/elided_path.h"

#include <QLabel>
#include <QStringList>

#include "ui/common/fitted_number.h"

namespace tovrex {
namespace {

const QChar kEllipsis(0x2026);

// The path's first `head` and last `tail` parts with "…" between them.
QString Joined(const QStringList& parts, qsizetype head, qsizetype tail) {
  QStringList kept = parts.mid(0, head);
  kept.append(QString(kEllipsis));
  kept.append(parts.mid(parts.size() - tail));
  return kept.join(QLatin1Char('/'));
}

// Characters out of the middle, for a name that is too long by itself.
QString ElidedCharacters(const QString& text, const std::function<bool(const QString&)>& fits) {
  for (qsizetype keep = text.size() - 1; keep > 0; --keep) {
    const qsizetype front = keep / 2;
    const QString shorter = text.left(front) + kEllipsis + text.right(keep - front);
    if (fits(shorter)) return shorter;
  }
  return QString(kEllipsis);
}

}  // namespace

QString ElidedPath(const QString& path, const std::function<bool(const QString&)>& fits) {
  if (fits(path)) return path;
  // A final separator stays where it is, after the folder's own name.
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
    return ElidedPath(path.chopped(1),
                      [&fits](const QString& text) { return fits(text + QLatin1Char('/')); }) +
           QLatin1Char('/');
  }
  // "/home/ann/x" splits into "", "home", "ann", "x": the empty first part
  // keeps the root's "/" in front.
  const QStringList parts = path.split(QLatin1Char('/'));
  const qsizetype count = parts.size();
  qsizetype head = path.startsWith(QLatin1Char('/')) ? 1 : 0;
  qsizetype tail = 1;
  if (head + tail >= count || !fits(Joined(parts, head, tail))) {
    return ElidedCharacters(path, fits);
  }
  // The folder itself first, then the start of the path, in turn, as long
  // as a part still fits.
  bool grewTail = true;
  bool grewHead = true;
  while (head + tail < count - 1 && (grewTail || grewHead)) {
    grewTail = fits(Joined(parts, head, tail + 1));
    if (grewTail) ++tail;
    if (head + tail >= count - 1) break;
    grewHead = fits(Joined(parts, head + 1, tail));
    if (grewHead) ++head;
  }
  return Joined(parts, head, tail);
}

QString ElidedPathFor(const QLabel& label, const QString& path) {
  return ElidedPath(path, [&label](const QString& text) { return FitsOnLabel(label, text); });
}

}  // namespace tovrex
