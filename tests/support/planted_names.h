#pragma once
// What someone sharing a folder may plant under a name the program uses: a
// link to a file elsewhere (the victim), a link to nothing, a link to a
// device, a FIFO or a folder. Tests plant one, let the program work, and
// check that the victim is as it was and that nothing hung.

#include <ostream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tovrex::testing {

enum class Planted { LinkToFile, LinkToNothing, LinkToDevice, Fifo, Folder };

inline constexpr Planted kPlantedKinds[] = {Planted::LinkToFile, Planted::LinkToNothing,
                                            Planted::LinkToDevice, Planted::Fifo, Planted::Folder};

// The bytes of the victim of a link to a file.
inline constexpr const char* kVictimBytes = "the victim's own bytes\r\n";

std::string PlantedName(Planted planted);
// A planted kind in a test's name and message: its name.
inline void PrintTo(Planted planted, std::ostream* os) { *os << PlantedName(planted); }

// Puts `planted` under `path`; links lead to `victim`, which is made with
// kVictimBytes for LinkToFile and left missing for LinkToNothing. False when
// the system refused.
bool Plant(Planted planted, const std::string& path, const std::string& victim);

// The victim holds kVictimBytes (LinkToFile) or still does not exist.
bool VictimUntouched(Planted planted, const std::string& victim);

// Whether `path` names a regular file itself (not through a link).
bool IsRegularFile(const std::string& path);

// A folder of its own outside the folder a test lets the program write, for
// the victims of links; removed with everything in it.
class VictimFolder {
 public:
  const std::string& Path() const { return path_; }
  std::string Victim() const { return path_ + "/victim"; }

 private:
  TempFolder folder_{"victims"};
  std::string path_ = folder_.String();
};

// The names in `folder`, sorted.
std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace tovrex::testing
