// LIST.COM for the sample kit: shows the text file named by its argument with the user's pager
// ($PAGER, split on blanks, else less) and returns when the user leaves the pager. The pager is
// started directly, never through a shell. DOS names are looked up without case in the current
// folder, as the installer names its documents in upper case.
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> pager_command() {
  std::vector<std::string> words;
  if (const char* pager = std::getenv("PAGER")) {
    std::istringstream in(pager);
    for (std::string word; in >> word;) words.push_back(word);
  }
  if (words.empty()) words.push_back("less");
  return words;
}

// The file as named, or else the one entry of the current folder whose name matches it without
// case.
std::string find_document(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(name, ec) || name.find('/') != std::string::npos) return name;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
    const std::string candidate = entry.path().filename().string();
    if (strcasecmp(candidate.c_str(), name.c_str()) == 0) return candidate;
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: LIST.COM <file>\n");
    return 1;
  }
  const std::string document = find_document(argv[1]);

  std::vector<std::string> words = pager_command();
  words.push_back(document);
  std::vector<char*> child_argv;
  for (std::string& w : words) child_argv.push_back(w.data());
  child_argv.push_back(nullptr);

  // While the pager runs, the keyboard's interrupt and quit keys are the pager's business.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "LIST.COM: cannot start %s: %s\n", words[0].c_str(), std::strerror(errno));
    return 1;
  }
  if (pid == 0) {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    execvp(child_argv[0], child_argv.data());
    std::fprintf(stderr, "LIST.COM: cannot start %s: %s\n", child_argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
