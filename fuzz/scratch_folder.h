#pragma once
// A folder of its own for the files a fuzz target writes: in the folder named
// by TOVREX_FUZZ_SCRATCH when set, else on the memory file system /dev/shm
// when there is one, else in the system's temporary folder. It is made on
// first use and removed when the process ends normally.

#include <cstddef>
#include <string>

namespace tovrex::fuzzing {

// The folder, without a "/" at the end.
const std::string& ScratchFolder();

// Removes everything inside the folder, so that each input starts from an
// empty folder.
void ClearScratchFolder();

// Writes `bytes` into a file of the folder and returns its path.
std::string WriteScratchFile(const std::string& name, const void* bytes, std::size_t size);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace tovrex::fuzzing
