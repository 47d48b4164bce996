// One update of the index page (an entry below the body tag, the whole page
// copied and flushed) against pages of 100, 10,000 and 100,000 entries. Each
// update is timed on a page of the size its row names: the page is put back
// as it was (untimed) before every update, so that the updates of a row do
// not grow it.
// The page is built in the folder given by TOVREX_BENCH_FOLDER (default:
// the system's temporary folder), so the flush to that disk is counted.
// Goal: linear in the page, under 50 ms at 100,000 entries.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/message_box.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_page.h"

namespace {

const std::string kInfo =
    "97/05/23(14:07:41) STD ABCDEFGHIJKLMNOPQRSEDIT:97/05/24(09:00:00)NORMAL   1/60   Flash-OFF "
    "007";
const std::optional<tovrex::PictureRecord> kRecord = tovrex::ParseInfoText(kInfo);

class CountingMessages final : public tovrex::MessageSink {
 public:
  tovrex::MessageAnswer Show(const tovrex::MessageRequest&) override {
    ++shown;
    return tovrex::MessageAnswer::Ok;
  }
  int shown = 0;
};

std::string PictureName(long n) {
  char name[32];
  std::snprintf(name, sizeof name, "%07ld.jpg", n);
  return name;
}

// A page as years of copy runs leave it: runs of ten pictures, newest first.
std::string PageOf(long entries) {
  std::string middle;
  for (long n = entries; n > 0; --n) {
    if (n % 10 == 0) {
      middle += "\r\n" + tovrex::IndexSeparatorLine({1997, 3, 1, 14, 5, 9}) + "\r\n";
    }
    middle += tovrex::IndexEntryLine(PictureName(n), kRecord) + "\r\n";
  }
  const std::string page = tovrex::NewIndexPage("");
  const std::size_t body = page.find("\r\n", page.find("<BODY")) + 2;
  return page.substr(0, body) + middle + page.substr(body + 2);
}

void BM_AddIndexEntry(benchmark::State& state) {
  const char* root = std::getenv("TOVREX_BENCH_FOLDER");
  const std::string folder =
      std::string(root ? root : "/tmp") + "/tovrex-index-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  const std::string page = PageOf(state.range(0));
  const auto putBack = [&] {
    std::ofstream out(folder + "/" + tovrex::kIndexPageName, std::ios::binary | std::ios::trunc);
    out << page;
  };
  CountingMessages messages;
  const long n = state.range(0) + 1;
  for (auto _ : state) {
    state.PauseTiming();
    putBack();
    state.ResumeTiming();
    tovrex::AddIndexEntry(folder, PictureName(n), kRecord, messages);
  }
  if (messages.shown != 0) state.SkipWithError("the update showed a failure message");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.counters["page_MB"] = static_cast<double>(page.size()) / (1 << 20);
  state.SetComplexityN(state.range(0));
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_AddIndexEntry)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
