#pragma once
// The commands of tovrex-cli. Each returns the process exit status.

#include "cli/options.h"

namespace tovrex::cli {

int RunProbe(const Options& options);
int RunList(const Options& options);
int RunCopy(const Options& options);
// The serial ports of the system, with the COM n each stands for.
int RunPorts(const Options& options);
// The gallery of the folder of --out (gallery/index.html), built anew.
int RunGallery(const Options& options);
// The pictures of the folder of --out checked against its SHA256SUMS, or,
// with --device or --port, against the pictures of the camera.
int RunVerify(const Options& options);

}  // namespace tovrex::cli
