/*
 * Tells whether a C stream is a terminal; null gives false.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace tovrex {

bool IsTerminal(std::FILE* stream) { return stream != nullptr && ::isatty(::fileno(stream)) == 1; }

}  // namespace tovrex
