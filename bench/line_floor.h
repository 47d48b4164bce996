#pragma once
// What the emulated line costs by itself. A copy against the camera emulator
// on a pseudo-terminal takes longer than its line time even for a host that
// does no work: the emulator reads each request when the kernel hands it
// over, and every byte it writes reaches the host through the kernel's tty
// worker, later the busier the machine is. The floor plays the frames of a
// run again, in the same order and on a fresh emulator started the same way,
// with a host that does nothing but write each request and read its reply at
// once. What a program's run takes beyond the floor's time is the program's.

#include <string>
#include <vector>

namespace tovrex::bench {

// Bytes of every frame in an emulator log, both directions ("H> " and "C> "
// lines, three characters a byte).
long LineBytes(const std::string& log);

struct LineFloor {
  bool ok = false;
  double wall = 0;         // first request written to the last reply byte read
  double lineSeconds = 0;  // every byte of those frames at 10 bits a byte
  double OverPercent() const { return lineSeconds > 0 ? (wall / lineSeconds - 1) * 100 : 0; }
};

// Plays the exchanges of `log` against a new emulator started with
// `emulatorArguments` (pacing at `bitsPerSecond`).
LineFloor MeasureLineFloor(const std::string& log, const std::vector<std::string>& emulatorArguments,
                           int bitsPerSecond);

}  // namespace tovrex::bench
