#pragma once
// Diagnostic lines. They never reach the user: by default they are dropped;
// with the environment variable TOVREX_DEBUG set they go to standard error,
// or, when its value is a path, to the end of that file; tests may capture
// them.

#include <functional>
#include <string_view>

namespace tovrex {

// Writes text without ending the line.
void DebugText(std::string_view text);
// Writes text and ends the line.
void DebugLine(std::string_view text);

// Whether diagnostic lines go anywhere; text that is costly to build (a hex
// dump of a reply) is built only then.
bool DebugEnabled();

// Replaces the destination of diagnostic output (an empty function restores
// the default). Each call of the sink receives a piece of text; line ends are
// passed as "\n".
void SetDebugSink(std::function<void(std::string_view)> sink);

}  // namespace tovrex
