#pragma once
// Whether the Japanese texts can be drawn: without a font that has their
// characters, every Japanese caption would show as empty boxes.

namespace tovrex {

// True when some installed font supports the Japanese writing system (as the
// system's font configuration tells it). Needs the QGuiApplication.
bool JapaneseFontInstalled();

}  // namespace tovrex
