// tovrex-cli ports: the serial ports of the system, in the order COM numbers
// go to them, each with the COM n of the window that stands for it, the
// adapter's driver, its USB id and the product name the adapter gives. COM
// entries that stand for a device the system does not list (a path in
// TOVREX_COM<n>, or /dev/ttyS<n-1> when the system has too few ports) follow.
// With --check the adapter check of every device shown, and of any USB serial
// device the table leaves out, follows the table; with --check --device PATH
// only that device is checked, without the table.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/port_check.h"
#include "common/texts.h"
#include "platform/device_path.h"
#include "platform/port_devices.h"
#include "platform/serial_adapter.h"

namespace tovrex::cli {
namespace {

// Columns are aligned by what the terminal shows: CJK characters take two
// cells, half-width katakana one.
std::size_t DisplayWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    char32_t point = c;
    std::size_t length = 1;
    if (c >= 0xF0) {
      point = c & 0x07;
      length = 4;
    } else if (c >= 0xE0) {
      point = c & 0x0F;
      length = 3;
    } else if (c >= 0xC0) {
      point = c & 0x1F;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    const bool halfWidth = point >= 0xFF61 && point <= 0xFF9F;
    width += point >= 0x1100 && !halfWidth ? 2 : 1;
  }
  return width;
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t shown = DisplayWidth(text);
  return text + std::string(width > shown ? width - shown : 0, ' ');
}

std::string SameFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.string();
}

using Row = std::vector<std::string>;

}  // namespace

int RunPorts(const Options& options) {
  const Language language = LanguageOf(options.uiLanguage);
  if (options.device) return PrintPortCheck({ResolveDevicePath(*options.device)}, false, language);
  const std::vector<std::string> system = SystemSerialDevices();
  const std::vector<PortChoice> choices = PortChoices();
  std::vector<bool> shown(choices.size(), false);

  const auto comOf = [&](const std::string& device) {
    std::string labels;
    for (std::size_t i = 0; i < choices.size(); ++i) {
      if (SameFile(choices[i].device) != SameFile(device)) continue;
      labels += (labels.empty() ? "" : ", ") + choices[i].label;
      shown[i] = true;
    }
    return labels.empty() ? std::string("-") : labels;
  };
  const auto row = [](const std::string& com, const std::string& device, const std::string& note) {
    const SerialAdapter adapter = DescribeSerialAdapter(device);
    const auto dash = [](const std::string& v) { return v.empty() ? std::string("-") : v; };
    return Row{com, device, dash(adapter.driver), dash(adapter.usbId),
               note.empty() ? dash(adapter.product) : note};
  };

  std::vector<std::string> devices = system;
  std::vector<Row> rows{
      Row{"COM", Text(TextId::CliVerboseDevice, language), Text(TextId::CliVerboseDriver, language),
          Text(TextId::CliVerboseUsbId, language), Text(TextId::CliPortsProduct, language)}};
  for (const std::string& device : system) rows.push_back(row(comOf(device), device, ""));
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (!shown[i]) {
      rows.push_back(
          row(choices[i].label, choices[i].device, Text(TextId::CliPortsNotListed, language)));
      devices.push_back(choices[i].device);
    }
  }

  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const Row& r : rows) {
    for (std::size_t c = 0; c < r.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(r[c]));
  }
  for (const Row& r : rows) {
    std::string line;
    for (std::size_t c = 0; c < r.size(); ++c) {
      line += c + 1 == r.size() ? r[c] : Padded(r[c], widths[c]) + "  ";
    }
    std::printf("%s\n", line.c_str());
  }
  if (system.empty()) std::printf("%s\n", Text(TextId::CliPortsNone, language).c_str());
  std::fflush(stdout);
  if (options.check) {
    std::printf("\n");
    return PrintPortCheck(devices, true, language);
  }
  return 0;
}

}  // namespace tovrex::cli
