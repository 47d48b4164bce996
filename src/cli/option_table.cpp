/*
 * Holds the commands and options as two tables of plain rows, each built on first use and kept
 * until the program ends. The rows join through bits: a command has one of its own, and an option
 * row carries the bits of the commands it serves. A command found by FindCommand thus leads to its
 * options by a test of its bit, as CommandHelp does.
 */
#include "cli/option_table.h"

namespace tovrex::cli {

// The names are also compared in main, so a new row needs a line there, a bit of its own in
// CommandBits and its place in the usage hint.
const std::vector<CommandSpec>& CommandTable() {
  // The string_views point at literals, which live as long as the program, so no row owns its
  // text.
  static const std::vector<CommandSpec> commands = {
      {"probe", kProbe, "[OPTIONS]", "check the connection: opens a camera session and ends it"},
      {"list", kList, "[OPTIONS]", "list the pictures on the camera"},
      {"copy", kCopy, "[OPTIONS] --out DIR (--all | --select LIST)",
       "copy pictures from the camera into a folder"},
      {"ports", kPorts, "[OPTIONS]",
       "list the serial ports of this computer and the COM n each stands for"},
      {"gallery", kGallery, "[OPTIONS] --out DIR",
       "build DIR/gallery/index.html, a page of the pictures in DIR"},
      {"verify", kVerify, "[OPTIONS] --out DIR [--device PATH | --port N]",
       "check the pictures in DIR against SHA256SUMS or the camera"},
  };
  return commands;
}

// One option may stand in several rows when its help differs by command. The bits of rows with the
// same name must not overlap, or CommandHelp would list the option twice: "lang" has one row for
// every command but gallery and one for gallery alone.
const std::vector<OptionSpec>& OptionTable() {
  static const std::vector<OptionSpec> options = {
      {"device", 'd', "PATH", "serial device of the camera, e.g. /dev/ttyUSB0", kCameraCommands},
      {"port", 0, "N", "COM N (1 to 5) of the window instead of --device", kCameraCommands},
      {"speed", 's', "RATE", "9600, 19200, 38400 (default) or auto", kCameraCommands},
      {"device", 'd', "PATH", "compare with the camera on PATH instead of SHA256SUMS", kVerify},
      {"port", 0, "N", "compare with the camera on COM N (1 to 5) instead", kVerify},
      {"speed", 's', "RATE", "with a camera: 9600, 19200, 38400 (default) or auto", kVerify},
      {"lang", 0, "LANG", "language of the messages: en (default) or ja",
       kEveryCommand & ~kGallery},
      {"lang", 0, "LANG", "language of the page and messages: en (default) or ja", kGallery},
      {"out", 'o', "DIR", "folder that receives the pictures (required)", kCopy},
      {"out", 'o', "DIR", "show which pictures are already in DIR", kList},
      {"out", 'o', "DIR", "folder whose pictures the gallery shows (required)", kGallery},
      {"out", 'o', "DIR", "folder whose pictures are checked (required)", kVerify},
      {"format", 0, "FORMAT", "jpeg (default), camera (the camera's files) or both", kCopy},
      {"filename", 0, "PATTERN", "name by PATTERN, e.g. %Y/%m/%Y%m%d-%H%M%S (default %t)", kCopy},
      {"all", 0, "", "copy every picture", kCopy},
      {"select", 0, "LIST", "copy the cells of LIST, e.g. 1,3-5 (1 to 110)", kCopy},
      {"html", 0, "", "keep the HTML photo index DSCINDEX.htm", kCopy},
      {"copy-again", 0, "", "copy also pictures already in the folder", kCopy},
      {"exif", 0, "", "add an Exif segment to every JPEG file", kCopy},
      {"reconnect", 0, "[=SECONDS]", "after a lost line, wait for the camera (60 s)", kCopy},
      {"gallery", 0, "", "build DIR/gallery/index.html at the end of the run", kCopy},
      {"manifest", 0, "", "keep DIR/SHA256SUMS, checksums of the picture files", kCopy},
      {"json", 0, "", "print the listing as one JSON document", kList},
      {"quiet", 'q', "", "print only errors and the summary", kList | kCopy | kVerify},
      {"empty-replies", 0, "N", "time-out after N empty replies in a row (default 100)",
       kList | kCopy | kVerify},
      {"verbose", 'v', "", "print each step: device, speed, exchanges", kProbe},
      {"check", 0, "", "say what is wrong with each port and how to fix it", kPorts},
      {"device", 'd', "PATH", "with --check: check this device only", kPorts},
  };
  return options;
}

// Matches the whole name, case included, so "cop" finds nothing. The pointer leads into the static
// table: it stays valid and must not be deleted.
const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& c : CommandTable()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace tovrex::cli
