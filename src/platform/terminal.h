#pragma once
// Whether a stream of the program goes to a terminal (a progress line is
// redrawn there; a pipe or a file gets plain lines).

#include <cstdio>

namespace tovrex {

bool IsTerminal(std::FILE* stream);

}  // namespace tovrex
