/*
 * Turns the command line into an Options value, or into one error message and no value.
 * ParseOptions walks the arguments once: it deals with the plain switches itself and looks up the
 * rest in a table of handlers, which check a value and write it into the Options being built.
 * Rules that involve several options are checked after the walk, so the order of the arguments
 * does not matter to them. The usage text is kept by hand, apart from the table, and a new option
 * has to be added to both.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

#include "picture.h"

namespace tovrex::emulator {

namespace {

// The whole text must be the number: "12x", " 12", "+12" and an empty text are refused, and so is
// a number too large for the type. `value` may be changed even when the result is false, as with
// 300 against a limit of 255, so use it only after success.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, Number low, Number high) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Order and duplicates are kept. An empty item fails in ParseNumber, so "1,,3" is refused.
bool ParseNumberList(std::string_view text, std::vector<int>& numbers) {
  numbers.clear();
  while (!text.empty()) {
    const auto comma = text.find(',');
    int number = 0;
    // Without a comma the length is npos, and substr takes all that is left.
    if (!ParseNumber(text.substr(0, comma), number, 0, 255)) return false;
    numbers.push_back(number);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // After "1," nothing remains and the loop would end as if the list were complete, so the
    // trailing comma is caught here.
    if (text.empty()) return false;
  }
  return !numbers.empty();
}

// "NUM" or "NUM@K".
bool ParsePictureWithCount(std::string_view text, int& number, int& count) {
  // A count of 0 means that no "@K" was given; a written K is at least 1, so the two cannot be
  // confused. "7@3" gives 7 and 3, while "7@" is refused.
  const auto at = text.find('@');
  count = 0;
  if (!ParseNumber(text.substr(0, at), number, 0, 999)) return false;
  return at == std::string_view::npos || ParseNumber(text.substr(at + 1), count, 1, 1 << 30);
}

}  // namespace

// The program's name is put in twice, once for each form of the call.
std::string UsageText(const std::string& program) {
  return "usage: " + program +
         " [--link PATH] [--pictures N | --store DIR] [--numbers LIST]\n"
         "         [--picture-size BYTES] [--directory-records N] [--dump DIR]\n"
         "         [--speed 9600|19200|38400 [--uart | --fifo 1|4|8|14 | --burst-bytes N\n"
         "                                    | --adapter-latency MS]]\n"
         "         [--camera-speed 9600|19200|38400] [--log FILE] [--gap-log FILE]\n"
         "         [--exit-on-disconnect]\n"
         "         [--no-answer[=CMD[@N]]] [--bad-checksum=CMD[@N]] [--echo=CMD[@N]]\n"
         "         [--noise-after-end=CMD[@N]] [--short-query=K] [--missing=NUM]\n"
         "         [--wrong-length=NUM[@K]] [--empty-first-block] [--max-block=N]\n"
         "         [--endless-files] [--empty-blocks=N] [--stub-blocks=N] [--drop-after=N]\n"
         "       " +
         program +
         " --help | --version\n"
         "CMD: reset identify disconnect selectpath open close read query status\n"
         "Plays the camera on a pseudo-terminal and prints \"DEVICE path\"; it serves\n"
         "until stopped (Ctrl-C), so start it in the background (&) or in a terminal\n"
         "of its own.\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  using Handler = std::function<bool(const std::string&)>;
  // Makes a handler that adds a rule to one fault's list, so these options can be repeated and
  // their rules add up.
  auto rule = [&](std::vector<FrameRule>& rules, bool allow_all) {
    // allow_all is copied because it is a parameter of the outer lambda and gone when the handler
    // runs; `rules` refers to a vector inside `options`, which lives as long as the table.
    return [&rules, allow_all](const std::string& value) {
      const auto parsed = ParseFrameRule(value, allow_all);
      if (parsed) rules.push_back(*parsed);
      return parsed.has_value();
    };
  };
  // Options that take a value ("--name VALUE" or "--name=VALUE").
  const std::map<std::string, Handler> valued = {
      {"--link",
       [&](const std::string& v) {
         options.link = v;
         return !v.empty();
       }},
      {"--pictures",
       [&](const std::string& v) {
         int n = 0;
         // Zero is a valid answer and differs from leaving the option out, which keeps `pictures`
         // unset and lets --numbers decide alone.
         if (!ParseNumber(v, n, 0, 255)) return false;
         options.pictures = n;
         return true;
       }},
      {"--numbers", [&](const std::string& v) { return ParseNumberList(v, options.numbers); }},
      {"--picture-size",
       [&](const std::string& v) {
         // The size is that of the whole file, the record and the JPEG together, hence kRecordSize
         // in both limits.
         return ParseNumber<std::size_t>(v, options.picture_size, kRecordSize,
                                         kRecordSize + kMaxJpegLength);
       }},
      {"--directory-records",
       [&](const std::string& v) {
         int n = 0;
         if (!ParseNumber(v, n, 0, 100000)) return false;
         options.directory_records = n;
         return true;
       }},
      {"--store",
       [&](const std::string& v) {
         options.store = v;
         return !v.empty();
       }},
      {"--dump",
       [&](const std::string& v) {
         options.dump = v;
         return !v.empty();
       }},
      {"--speed",
       [&](const std::string& v) {
         // The comparison admits just these three spellings, so "09600" is refused although its
         // value would fit; ParseNumber then does the conversion.
         return (v == "9600" || v == "19200" || v == "38400") &&
                ParseNumber(v, options.speed, 9600, 38400);
       }},
      {"--fifo",
       [&](const std::string& v) {
         int trigger = 0;
         if (v != "1" && v != "4" && v != "8" && v != "14") return false;
         // The result needs no check, since the line above leaves four texts that all parse.
         ParseNumber(v, trigger, 1, 14);
         options.fifo_trigger = trigger;
         return true;
       }},
      {"--burst-bytes",
       [&](const std::string& v) {
         int n = 0;
         if (!ParseNumber(v, n, 1, 4096)) return false;
         options.burst_bytes = n;
         return true;
       }},
      {"--adapter-latency",
       [&](const std::string& v) {
         int ms = 0;
         if (!ParseNumber(v, ms, 1, 255)) return false;
         options.adapter_latency_ms = ms;
         return true;
       }},
      {"--camera-speed",
       [&](const std::string& v) {
         return (v == "9600" || v == "19200" || v == "38400") &&
                ParseNumber(v, options.camera_speed, 9600, 38400);
       }},
      {"--gap-log",
       [&](const std::string& v) {
         options.gap_log = v;
         return !v.empty();
       }},
      {"--log",
       [&](const std::string& v) {
         options.log = v;
         return !v.empty();
       }},
      {"--bad-checksum", rule(options.faults.bad_checksum, false)},
      {"--echo", rule(options.faults.echo, false)},
      {"--noise-after-end", rule(options.faults.noise_after_end, false)},
      {"--empty-blocks",
       [&](const std::string& v) {
         return ParseNumber(v, options.faults.empty_blocks_from, 1, 1 << 30);
       }},
      {"--stub-blocks",
       [&](const std::string& v) {
         return ParseNumber(v, options.faults.stub_blocks_from, 1, 1 << 30);
       }},
      {"--short-query",
       [&](const std::string& v) {
         return ParseNumber(v, options.faults.short_queries, 0, 1 << 30);
       }},
      {"--missing",
       [&](const std::string& v) {
         int n = 0;
         if (!ParseNumber(v, n, 0, 999)) return false;
         // Repeating the option adds further numbers.
         options.faults.missing.insert(n);
         return true;
       }},
      {"--wrong-length",
       [&](const std::string& v) {
         int number = 0, count = 0;
         if (!ParsePictureWithCount(v, number, count)) return false;
         // One entry per picture: a later --wrong-length for the same number replaces the earlier
         // one. The count is 0 when no "@K" was given.
         options.faults.wrong_length[number] = count;
         return true;
       }},
      {"--max-block",
       [&](const std::string& v) {
         return ParseNumber<std::size_t>(v, options.faults.max_block, 1, 0x10000);
       }},
      {"--drop-after",
       [&](const std::string& v) {
         std::uint64_t n = 0;
         // Zero is allowed and makes Line::WriteOut drop the line before the first byte.
         if (!ParseNumber<std::uint64_t>(v, n, 0, ~0ull)) return false;
         options.faults.drop_after = n;
         return true;
       }},
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Splits at the first "=", so the value may hold more of them: "--log=a=b" names the file
    // "a=b".
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    const std::string inline_value = has_value ? argument.substr(equals + 1) : std::string();

    if (name == "--help" || name == "-h") {
      // The walk goes on, so a bad argument elsewhere is still reported instead of the help.
      options.help = true;
      continue;
    }
    if (argument == "--version") {
      options.version = true;
      continue;
    }
    // Its value is optional and can come after "=" only, so it stays out of the table, where the
    // next argument would be taken as the value. Without one, the empty text goes to
    // ParseFrameRule with allow_all set.
    if (name == "--no-answer") {
      if (!rule(options.faults.no_answer, true)(inline_value)) {
        error = "bad value in " + argument;
        return std::nullopt;
      }
      continue;
    }
    // A switch written with a value, such as "--uart=1", does not match here or in the table and
    // ends as an unknown option.
    if (!has_value && (name == "--empty-first-block" || name == "--exit-on-disconnect" ||
                       name == "--uart" || name == "--endless-files")) {
      (name == "--empty-first-block"    ? options.faults.empty_first_block
       : name == "--endless-files"      ? options.faults.endless_files
       : name == "--exit-on-disconnect" ? options.exit_on_disconnect
                                        : options.uart) = true;
      continue;
    }
    const auto handler = valued.find(name);
    if (handler == valued.end()) {
      error = "unknown option " + argument;
      return std::nullopt;
    }
    std::string value = inline_value;
    if (!has_value) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like: "--log --uart" logs to a file named
      // "--uart". Moving `i` on keeps the loop from reading it again as an option.
      value = arguments[++i];
    }
    if (!handler->second(value)) {
      error = "bad value for " + name + ": " + value;
      return std::nullopt;
    }
  }

  // Counts the ways of delivery asked for; main relies on there being at most one.
  const int deliveries = (options.uart ? 1 : 0) + (options.fifo_trigger ? 1 : 0) +
                         (options.burst_bytes ? 1 : 0) + (options.adapter_latency_ms ? 1 : 0);
  // A speed of 0 means no pacing, and Line::Send then writes the reply without looking at the
  // delivery.
  if (deliveries > 0 && options.speed == 0) {
    error = "--uart, --fifo, --burst-bytes and --adapter-latency pace the line: they need --speed";
    return std::nullopt;
  }
  if (deliveries > 1) {
    error = "--uart, --fifo, --burst-bytes and --adapter-latency exclude each other";
    return std::nullopt;
  }
  if (options.pictures && !options.store.empty()) {
    error = "--pictures and --store exclude each other";
    return std::nullopt;
  }
  // PictureNumbers copies this many entries from the list and would run past its end if the list
  // were shorter.
  if (options.pictures && !options.numbers.empty() &&
      static_cast<std::size_t>(*options.pictures) > options.numbers.size()) {
    error = "--numbers lists fewer numbers than --pictures asks for";
    return std::nullopt;
  }
  return options;
}

}  // namespace tovrex::emulator
