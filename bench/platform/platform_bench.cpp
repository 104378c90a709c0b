// The platform's hot paths: console output into the cell memory, DOS name lookup in a big
// folder whose host names are in lower case, the directory search and a diskette's free space.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/console.h"
#include "testing/headless_face.h"

namespace {

namespace fs = std::filesystem;

void BM_ConsoleScreenful(benchmark::State& state) {
  plat::headless::Session s;
  const std::string line = std::string(79, 'x') + "\n";
  for (auto _ : state) {
    for (int r = 0; r < 25; ++r) plat::console_write(line);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 25 * 80);
}
BENCHMARK(BM_ConsoleScreenful);

// A folder of n files named as a FAT diskette mounted on the host shows them.
fs::path fill(plat::headless::Session& s, int n, std::size_t size = 0) {
  fs::path a = s.drive('A', plat::dos::DiskType::D1440);
  for (int i = 0; i < n; ++i) {
    std::ofstream(a / ("file" + std::to_string(i) + ".txt")) << std::string(size, 'x');
  }
  return a;
}

void BM_ResolveInBigFolder(benchmark::State& state) {
  plat::headless::Session s;
  fill(s, static_cast<int>(state.range(0)));
  const std::string name = "A:\\FILE" + std::to_string(state.range(0) - 1) + ".TXT";
  for (auto _ : state) benchmark::DoNotOptimize(plat::dos::resolve_existing(name));
}
BENCHMARK(BM_ResolveInBigFolder)->Arg(10)->Arg(1000);

void BM_FindAll(benchmark::State& state) {
  plat::headless::Session s;
  fill(s, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(plat::dos::find_all("A:\\*.TXT"));
}
BENCHMARK(BM_FindAll)->Arg(10)->Arg(1000);

void BM_DisketteFreeSpace(benchmark::State& state) {
  plat::headless::Session s;
  fill(s, 200, 1000);
  for (auto _ : state) benchmark::DoNotOptimize(plat::dos::disk_free(1));
}
BENCHMARK(BM_DisketteFreeSpace);

}  // namespace

BENCHMARK_MAIN();
