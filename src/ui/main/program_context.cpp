#include "ui/main/program_context.h"

#include <QCoreApplication>

#include "platform/free_space.h"

namespace tovrex {

std::optional<FreeSpace> ProgramContext::FreeSpaceOf(const std::string& folder) const {
  if (freeSpace) return freeSpace(folder);
  return DriveFreeSpace(folder, programFolder);
}

void ProgramContext::EndProgram(int exitCode) const {
  if (endProgram) {
    endProgram(exitCode);
  } else {
    QCoreApplication::exit(exitCode);
  }
}

}  // namespace tovrex
