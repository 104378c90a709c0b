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
#include <optional>
#include <system_error>

#include "platform/ending_watch.h"
#include "platform/settings/setup_error.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Added to the signal number when the child was killed, the way shells report it: SIGTERM, 15,
// gives 143.
constexpr int EXIT_SIGNAL_BASE = 128;
constexpr int PASSED_ON[] = {SIGHUP, SIGTERM};
constexpr int LEFT_TO_CHILD[] = {SIGINT, SIGQUIT};

volatile sig_atomic_t running_child = 0;
// Set while the signals held back during the child's start are let through: the child may have
// started after the terminal's Ctrl-C reached this process alone, so that one is passed on too
// (one that reached both is seen twice by the child, which ends by the first).
volatile sig_atomic_t passing_held = 0;
// The handlers ChildSignals replaced, in the order of PASSED_ON and then LEFT_TO_CHILD: a request
// that comes once the child has ended is theirs (the front command's EndingWatch notes it).
struct sigaction saved[std::size(PASSED_ON) + std::size(LEFT_TO_CHILD)];

// Where sig's handler is in saved.
std::size_t saved_slot(int sig) {
  std::size_t i = 0;
  for (int s : PASSED_ON) {
    if (s == sig) return i;
    ++i;
  }
  for (int s : LEFT_TO_CHILD) {
    if (s == sig) return i;
    ++i;
  }
  return 0;
}

void give_to_saved(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = saved[saved_slot(sig)];
  if (before.sa_handler == SIG_IGN) return;
  if (before.sa_handler == SIG_DFL) {
    // Delivered again as this handler returns, as it would have been without us.
    ::sigaction(sig, &before, nullptr);
    ::raise(sig);
  } else if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(sig, info, context);
  } else {
    before.sa_handler(sig);
  }
}

extern "C" void pass_on(int sig, siginfo_t* info, void* context) {
  if (running_child > 0) {
    ::kill(static_cast<pid_t>(running_child), sig);
  } else {
    give_to_saved(sig, info, context);
  }
}

// The terminal's Ctrl-C (or Ctrl-\) reaches the child by itself, as one of the terminal's
// foreground group; one sent to this process alone (kill -INT) is passed on to the child.
extern "C" void pass_on_if_sent(int sig, siginfo_t* info, void* context) {
  if (running_child <= 0 || passing_held != 0 || (info != nullptr && info->si_code <= 0)) {
    pass_on(sig, info, context);
  }
}

// This process's signal handling while the child runs, put back when it has ended.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction forward {};
    forward.sa_sigaction = pass_on;
    forward.sa_flags = SA_SIGINFO;
    sigemptyset(&forward.sa_mask);
    struct sigaction leave {};
    leave.sa_sigaction = pass_on_if_sent;
    leave.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&leave.sa_mask);
    std::size_t i = 0;
    for (int sig : PASSED_ON) ::sigaction(sig, &forward, &saved[i++]);
    for (int sig : LEFT_TO_CHILD) ::sigaction(sig, &leave, &saved[i++]);
  }
  ~ChildSignals() {
    running_child = 0;
    std::size_t i = 0;
    for (int sig : PASSED_ON) ::sigaction(sig, &saved[i++], nullptr);
    for (int sig : LEFT_TO_CHILD) ::sigaction(sig, &saved[i++], nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;
};

// Every signal ChildSignals answers held back from the front command's last look for a request
// until the child's id is known: one that came in between would be lost (after a look that found
// nothing, or to a child already running with no one to pass it on). The ones that came
// meanwhile are passed on as they are let through.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : PASSED_ON) sigaddset(&held, sig);
    for (int sig : LEFT_TO_CHILD) sigaddset(&held, sig);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HeldSignals() {
    passing_held = 1;
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    passing_held = 0;
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

// Copies this process's environment without the names in settings or cleared, then appends the
// settings, so no overridden name appears twice. A name in both lists ends up set.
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

// The pointers borrow from texts, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for the spawn call.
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

  // A request that came before the child is started ends the front command here, through the
  // check; one that comes later waits until the child's id is known and is passed on to it.
  test_signal_point("spawn");
  const ChildSignals signals;
  std::optional<HeldSignals> held(std::in_place);
  check_ending_requested();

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

  pid_t pid = 0;
  const int error = command.search_path ? posix_spawnp(&pid, command.program.c_str(), &actions,
                                                       &attributes, argv.data(), envp.data())
                                        : posix_spawn(&pid, command.program.c_str(), &actions,
                                                      &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child runs from here on, and may be at its first question before this process runs
  // again.
  test_signal_point("spawned");
  if (error == 0) running_child = pid;
  held.reset();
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
  // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
  // afterwards. The folder is created open to its owner only.
  std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return fs::path(pattern);
}

bool locale_is_utf8() {
  // A program starts in the "C" locale; the character set of the user's environment shows only
  // after this call, which changes LC_CTYPE for the whole process.
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace plat
