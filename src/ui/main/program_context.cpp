/*
 * Each service calls the function stored in the context or, when that is empty, a default; the
 * test is made at each call, so a function may also be set later.
 */
#include "ui/main/program_context.h"

#include <QCoreApplication>

#include "platform/free_space.h"
#include "ui/common/japanese_font.h"

namespace tovrex {

std::optional<FreeSpace> ProgramContext::FreeSpaceOf(const std::string& folder) const {
  if (freeSpace) return freeSpace(folder);
  return DriveFreeSpace(folder, programFolder);
}

bool ProgramContext::JapaneseFontAvailable() const {
  return japaneseFont ? japaneseFont() : JapaneseFontInstalled();
}

void ProgramContext::EndProgram(int exitCode) const {
  if (endProgram) {
    endProgram(exitCode);
  } else {
    QCoreApplication::exit(exitCode);
  }
}

}  // namespace tovrex
