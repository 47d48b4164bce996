#pragma once
// A widget given its object name as it is made: the name the tests, the
// accessibility tree and the style find it by.

#include <QLatin1String>
#include <QString>

namespace tovrex {

template <typename T>
T* Named(T* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

template <typename T>
T* Named(T* widget, const char* name) {
  return Named(widget, QString(QLatin1String(name)));
}

}  // namespace tovrex
