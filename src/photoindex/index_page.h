#pragma once
// The folder's index page DSCINDEX.htm: entries of saved pictures and dated
// separators of copy runs, newest first, inserted below the page's body tag.

#include <string>

#include "common/message_box.h"
#include "platform/clock.h"

namespace tovrex {

// Adds the entry of a saved picture. On a file failure shows "S-HTML ERR (n)"
// and tries the failed step again, a bounded number of times.
void AddIndexEntry(const std::string& outputFolder, const std::string& outputFileName,
                   const std::string& infoText, MessageSink& messages);

// Adds the separator of a copy run with the current date and time. On a file
// failure shows "Separate ERR (n)" and goes on with the next step.
void AddIndexSeparator(const std::string& outputFolder, Clock& clock, MessageSink& messages);

}  // namespace tovrex
