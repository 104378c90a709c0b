// What waiting for a CUPS job costs the machine: VELDRO prints a document to a private CUPS
// server's raw queue whose printer takes it slowly (some ten seconds a job), and the processor
// time VELDRO and the server take meanwhile is measured, as a share of one core over the time
// the job takes. Paired in each round with `lp -d QUEUE DOC` printing the same document to the
// same printer, timed until the printer has it whole (lp itself ends at once; the server's time
// is what a job costs it without VELDRO asking). Each --veldro names a build of VELDRO.EXE (an
// earlier commit's, say) measured in the same rounds. Medians with the minimum and maximum.
// Usage: slow_job_bench [rounds (5)] [--veldro VELDRO.EXE]...
#include <unistd.h>

#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/cups_server.h"
#include "testing/program_host.h"
#include "testing/shell_command.h"
#include "testing/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The printer reads a KiB every millisecond: the document takes about as many seconds as it
// has MiB, more than the loopback's buffers hold.
constexpr std::size_t DOCUMENT_BYTES = 12 * 1024 * 1024;
constexpr auto PRINTER_PER_KIB = std::chrono::milliseconds(1);
constexpr auto JOB_WITHIN = std::chrono::minutes(5);

// Processor time of a process so far (user and system), in seconds.
double process_cpu_s(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double children_cpu_s() {
  rusage r{};
  ::getrusage(RUSAGE_CHILDREN, &r);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(r.ru_utime) + s(r.ru_stime);
}

struct Share {
  double client = 0;  // percent of a core
  double server = 0;
  double seconds = 0;
};

struct Bench {
  fs::path dir;
  std::map<std::string, std::string> settings;
  plat::testing::RecordingNetworkPrinter printer{PRINTER_PER_KIB};
  std::unique_ptr<plat::testing::PrivateCupsServer> cups;
  std::size_t jobs = 0;
  bool whole = true;

  // One run of a command through /bin/sh with its input, until the printer has the job whole.
  Share measure(const std::string& command, const std::string& input) {
    const double server_before = process_cpu_s(cups->pid());
    const double client_before = children_cpu_s();
    const auto start = std::chrono::steady_clock::now();
    const auto run =
        plat::testing::run_with_input("/bin/sh", {"-c", command}, settings, dir, input);
    const std::vector<std::string> got = printer.jobs(++jobs, JOB_WITHIN);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    whole =
        whole && run.exit_code == 0 && got.size() == jobs && got.back().size() >= DOCUMENT_BYTES;
    Share share;
    share.seconds = seconds;
    share.client = 100 * (children_cpu_s() - client_before) / seconds;
    share.server = 100 * (process_cpu_s(cups->pid()) - server_before) / seconds;
    return share;
  }
};

// The median, minimum and maximum, with the unit after each.
std::string spread(std::vector<double> v, const std::string& unit) {
  std::sort(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.2f%s (%.2f-%.2f)", v[v.size() / 2], unit.c_str(), v.front(),
                v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) try {
  int rounds = 5;
  std::vector<std::string> veldros;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--veldro" && i + 1 < argc) {
      veldros.push_back(fs::absolute(argv[++i]).string());
    } else {
      rounds = std::stoi(arg);
    }
  }
  if (veldros.empty()) veldros.push_back(VELDRO_EXE);
  if (const auto why = plat::testing::PrivateCupsServer::unavailable()) {
    std::fprintf(stderr, "slow_job_bench: no CUPS server: %s\n", why->c_str());
    return 1;
  }
  const plat::testing::TempFolder work("veldro-slow-job");
  Bench b;
  b.dir = work.path();
  std::string doc;
  while (doc.size() < DOCUMENT_BYTES)
    doc += std::string(78, 'x') + "\r\n" + (doc.size() % 4096 < 80 ? "\f" : "");
  std::ofstream(b.dir / "MANUAL.DOC", std::ios::binary) << doc;
  b.cups = std::make_unique<plat::testing::PrivateCupsServer>("office", b.printer.port());
  b.settings = {{"QUREL_PRINTER", "lp:office"},
                {"QUREL_DRIVE_C", b.dir.string()},
                {"CUPS_SERVER", b.cups->address()}};

  // Per command: the client's and the server's share over the rounds, and the job's time.
  const std::size_t n = veldros.size() + 1;
  std::vector<std::vector<double>> client(n), server(n), seconds(n);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round)) % n;
      const Share s =
          i < veldros.size()
              ? b.measure("exec " + plat::testing::shell_quoted(veldros[i]) + " MANUAL.DOC",
                          "\nYN\n\n\nYN")
              : b.measure("exec lp -d office MANUAL.DOC >/dev/null", "");
      client[i].push_back(s.client);
      server[i].push_back(s.server);
      seconds[i].push_back(s.seconds);
    }
  }
  std::printf("%d rounds, a %zu MiB document to a printer reading 1 KiB/ms:\n", rounds,
              DOCUMENT_BYTES >> 20);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = i < veldros.size() ? veldros[i] : "lp";
    std::printf("  %s\n    job %s   itself %s of a core   cupsd %s of a core\n", name.c_str(),
                spread(seconds[i], " s").c_str(), spread(client[i], "%").c_str(),
                spread(server[i], "%").c_str());
  }
  if (!b.whole) {
    std::printf("a job did not reach the printer whole\n");
    return 1;
  }
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "slow_job_bench: %s\n", e.what());
  return 1;
}
