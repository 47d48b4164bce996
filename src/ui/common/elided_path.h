#pragma once
// A folder path on a label too narrow for it: the middle gives way to "…" at
// folder boundaries, so the start of the path and the folder itself stay
// readable ("/home/ann/…/DSC-F1/1997"). Only a last folder name too long by
// itself loses characters in its middle.

#include <QFontMetrics>
#include <QString>
#include <functional>

class QLabel;

namespace tovrex {

// `path` as it fits where `fits` says a text fits.
QString ElidedPath(const QString& path, const std::function<bool(const QString&)>& fits);

// `path` as it fits `label` as the label is laid out now.
QString ElidedPathFor(const QLabel& label, const QString& path);

}  // namespace tovrex
