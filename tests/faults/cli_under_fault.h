#pragma once
// Runs the real tovrex-cli and strikes it with a fault at a chosen moment:
// the program is stopped (SIGSTOP) the moment it gets there, the fault is
// done to it while it cannot move on, and it is let go again (or killed).
// The moments are found from outside, as a user's world would see them:
// a frame in the emulator's log (the emulator logs a request as soon as it
// has it, before the paced reply goes out, so the program is still waiting
// for that reply when it is stopped) or the index page's new copy appearing
// in the output folder.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/emulator_process.h"

namespace tovrex::faults {

struct Moment {
  enum Kind {
    None,         // no fault during the run
    Start,        // before the program starts
    HostFrame,    // the `occurrence`th request containing the bytes `frame`
    IndexUpdate,  // the `occurrence`th DSCINDEX.new made in the output folder
    FolderEvent,  // the `occurrence`th change of any kind in the output folder: a
                  // name made, renamed or removed, a file written or closed
  };
  Kind kind = None;
  std::string frame;  // hexadecimal bytes as the log shows them, e.g. "02 0C 00 00"
  int occurrence = 1;
};

struct CliRun {
  int status = -1;      // exit status, or 128 + signal
  bool struck = false;  // the moment came while the program ran
  bool stoppedAlive = false;
  int folderEvents = 0;  // changes in the output folder seen (FolderEvent)
  std::string out;
  std::string err;
};

// Runs tovrex-cli with `arguments`. `strike` runs when the moment comes,
// with the program stopped; it returns true when it has killed the program.
CliRun RunCliUnderFault(const std::vector<std::string>& arguments, const Moment& moment,
                        const EmulatorProcess* camera, const std::string& outputFolder,
                        const std::function<bool(int pid)>& strike);

// Whether strace can trace (and so inject failures into) a program here.
bool StraceWorks();
// The environment of a program run under strace: a sanitizer build's leak
// check cannot work under a tracer, so it is left out there.
std::map<std::string, std::string> TracedEnvironment();

// The bytes of the camera path of picture `number` in the log's notation.
std::string PicturePathHex(int number);

}  // namespace tovrex::faults
