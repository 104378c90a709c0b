// Running a kit program from a front command, with termination requests passed on.
#include "platform/host_command.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <system_error>

#include "platform/settings/setup_error.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

constexpr int EXIT_SIGNAL_BASE = 128;
constexpr int PASSED_ON[] = {SIGHUP, SIGTERM};
constexpr int LEFT_TO_CHILD[] = {SIGINT, SIGQUIT};

volatile sig_atomic_t running_child = 0;

extern "C" void pass_on(int sig) {
  if (running_child > 0) ::kill(static_cast<pid_t>(running_child), sig);
}

// The terminal's Ctrl-C (or Ctrl-\) reaches the child by itself, as one of the terminal's
// foreground group; one sent to this process alone (kill -INT) is passed on to the child.
extern "C" void pass_on_if_sent(int sig, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code <= 0) pass_on(sig);
}

// This process's signal handling while the child runs, put back when it has ended.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction forward {};
    forward.sa_handler = pass_on;
    sigemptyset(&forward.sa_mask);
    struct sigaction leave {};
    leave.sa_sigaction = pass_on_if_sent;
    leave.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&leave.sa_mask);
    std::size_t i = 0;
    for (int sig : PASSED_ON) ::sigaction(sig, &forward, &saved_[i++]);
    for (int sig : LEFT_TO_CHILD) ::sigaction(sig, &leave, &saved_[i++]);
  }
  ~ChildSignals() {
    running_child = 0;
    std::size_t i = 0;
    for (int sig : PASSED_ON) ::sigaction(sig, &saved_[i++], nullptr);
    for (int sig : LEFT_TO_CHILD) ::sigaction(sig, &saved_[i++], nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction saved_[std::size(PASSED_ON) + std::size(LEFT_TO_CHILD)]{};
};

std::vector<std::string> child_environment(const HostCommand& command) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    const bool replaced =
        command.settings.count(name) > 0 ||
        std::find(command.cleared.begin(), command.cleared.end(), name) != command.cleared.end();
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : command.settings)
    env.emplace_back(name).append("=").append(value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

fs::path own_program_file() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw SetupError("cannot find this program's own file: " + ec.message());
  return exe;
}

int run_host_command(const HostCommand& command) {
  std::vector<std::string> arg_texts{command.program.filename().string()};
  arg_texts.insert(arg_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = child_environment(command);
  std::vector<char*> argv = pointers(arg_texts);
  std::vector<char*> envp = pointers(env_texts);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) throw SetupError("out of memory");
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    throw SetupError("out of memory");
  }
  // The child starts with the signal handling a program expects, whatever this one does.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : PASSED_ON) sigaddset(&defaults, sig);
  for (int sig : LEFT_TO_CHILD) sigaddset(&defaults, sig);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (!command.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());
  }
  if (command.quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  const ChildSignals signals;
  // A request that comes while the child is being started waits until it can be passed on.
  sigset_t passed_on;
  sigemptyset(&passed_on);
  for (int sig : PASSED_ON) sigaddset(&passed_on, sig);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &passed_on, &before);
  pid_t pid = 0;
  const int error = command.search_path ? posix_spawnp(&pid, command.program.c_str(), &actions,
                                                       &attributes, argv.data(), envp.data())
                                        : posix_spawn(&pid, command.program.c_str(), &actions,
                                                      &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error == 0) running_child = pid;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (error != 0) {
    throw SetupError("cannot start " + command.program.string() + ": " + std::strerror(error));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return EXIT_SIGNAL_BASE + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::optional<fs::path> make_private_folder(std::string_view prefix) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

bool locale_is_utf8() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace plat
