#pragma once
// A folder of its own for the files a fuzz target writes: in the folder named
// by TOVREX_FUZZ_SCRATCH when set, else on the memory file system /dev/shm
// when there is one, else in the system's temporary folder. It is made on
// first use and removed when the process ends normally.
//
// A target may plant hazards in it, as someone sharing the folder could:
// a link to a file outside the folder (the victim), a link to nothing, a
// FIFO or a folder under a name the program uses. The victims live in a
// folder of their own beside the scratch folder; the program must never
// write them nor make one where a link leads nowhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovrex::fuzzing {

// The folder, without a "/" at the end.
const std::string& ScratchFolder();

// Removes everything inside the folder and every victim, so that each input
// starts from an empty folder.
void ClearScratchFolder();

// Writes `bytes` into a file of the folder and returns its path.
std::string WriteScratchFile(const std::string& name, const void* bytes, std::size_t size);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

enum class Hazard { None, LinkToVictim, LinkToNothing, Fifo, Folder };

// The hazard of the three lowest bits of `bits`: 1 a link to a victim, 2 a
// link to nothing, 3 a FIFO, 4 a folder, anything else none.
Hazard HazardOf(unsigned bits);

// Plants `hazard` under `name` in the scratch folder; a link to a victim
// leads to a new victim file holding `victimBytes`.
void PlantHazard(const std::string& name, Hazard hazard, std::string_view victimBytes = "victim");

// Every victim still holds the bytes it was made with, and nothing was made
// where a link leads nowhere.
bool VictimsUntouched();

// Whether `path` is a regular file itself (not a link, FIFO or folder).
bool IsRegularFile(const std::string& path);

}  // namespace tovrex::fuzzing
