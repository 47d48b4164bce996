/*
 * Makes a uniquely named scratch folder with mkdtemp and removes it with its content when the
 * object goes.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tovrex::testing {

std::filesystem::path ScratchRoot(ScratchPlace place) {
  if (place == ScratchPlace::Memory && ::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

TempFolder::TempFolder(std::string_view name, ScratchPlace place) {
  const std::filesystem::path root = ScratchRoot(place);
  const std::string prefix = name.empty() ? "tovrex-" : "tovrex-" + std::string(name) + "-";
  std::string pattern = (root / (prefix + "XXXXXX")).string();
  // mkdtemp writes the final name over the six X in place, so it needs a writable buffer that ends
  // in a null.
  std::vector<char> made(pattern.begin(), pattern.end());
  made.push_back('\0');
  if (::mkdtemp(made.data()) == nullptr) {
    throw std::runtime_error("no scratch folder under " + root.string() + ": " +
                             std::strerror(errno));
  }
  path_ = made.data();
}

TempFolder::~TempFolder() {
  // With an error_code, remove_all reports a file system error there instead of throwing out of
  // the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

QString TempFolder::QtPath() const { return QFile::decodeName(path_.c_str()); }

QString TempFolder::QtPath(const QString& name) const { return QtPath() + u'/' + name; }

}  // namespace tovrex::testing
