// Starting a host program and waiting for it, without a shell: posix_spawn hands the exec
// error back, so the reasons a start fails can be told apart.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include "platform/pc/face.h"

namespace plat {

namespace {

StartResult reason_of(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return StartResult::NotFound;
    case ENOMEM:
    case E2BIG:
      return StartResult::NoMemory;
    case ENOEXEC:
    case EACCES:
    case EISDIR:
    case ELIBBAD:
      return StartResult::NotProgram;
    default:
      return StartResult::Other;
  }
}

// Owns the file actions of one start.
class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// Signals a child gets back in their default handling: whatever this program ignores or
// blocks while it owns the terminal is no business of the child's.
constexpr int CHILD_DEFAULT_SIGNALS[] = {SIGHUP,   SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                         SIGTERM,  SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU,
                                         SIGWINCH, SIGUSR1, SIGUSR2};

// Owns the attributes of one start: default signal handling and nothing blocked.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    inited_ = posix_spawnattr_init(&attr_) == 0;
    if (!inited_) return;
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : CHILD_DEFAULT_SIGNALS) sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    ok_ = posix_spawnattr_setsigdefault(&attr_, &defaults) == 0 &&
          posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
          posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
  }
  ~SpawnAttributes() {
    if (inited_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool inited_ = false;
  bool ok_ = false;
};

}  // namespace

StartResult spawn_and_wait(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string name = program.string();
  if (args.empty()) argv.push_back(name.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return StartResult::NoMemory;
  if (!cwd.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), cwd.c_str()) != 0) {
    return StartResult::Other;
  }
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0) return reason_of(error);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return StartResult::Started;
}

}  // namespace plat
