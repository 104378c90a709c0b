// The host helpers of the tests.
#include "testing/program_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "testing/descriptor_io.h"
#include "testing/peak_memory.h"

namespace plat::testing {

// Port 0 in the address lets the kernel pick a free port, which getsockname then tells, so tests
// running side by side do not collide. The caller owns the returned descriptor; a failure throws.
int listen_on_loopback(int backlog, int receive_buffer, uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // Set before listen, so that accepted connections take the size over; 0 keeps the system's
  // default.
  if (receive_buffer != 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// A small receive buffer, so that the printer stops taking bytes soon after it stops reading.
StallingNetworkPrinter::StallingNetworkPrinter() {
  listener_ = listen_on_loopback(1, 4096, port_);
}

StallingNetworkPrinter::~StallingNetworkPrinter() {
  // The reader thread uses both descriptors, so it must end before they are closed. Its waits for
  // a connection and for bytes each give up after 5 s.
  if (reader_.joinable()) reader_.join();
  if (connection_ >= 0) ::close(connection_);
  if (listener_ >= 0) ::close(listener_);
}

namespace {

// Returns -1 when no connection comes in time; a timeout of 0 takes only one that is already
// queued. Close-on-exec keeps programs started by a test from holding the connection open after it
// is closed here.
int accept_within(int listener, int timeout_ms) {
  pollfd p{listener, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return -1;
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads until count bytes (or the end) have come; gives up after 5 s without a byte.
void read_into(int fd, std::string& out, std::size_t count) {
  char buffer[65536];
  // The count is the size that out shall reach, not the number of new bytes, so a later call can
  // go on with the same string; npos reads to the end.
  while (out.size() < count) {
    pollfd q{fd, POLLIN, 0};
    if (::poll(&q, 1, 5000) <= 0) break;
    // Not a byte beyond count is taken from the socket: what is left there fills the buffers and
    // makes the sender stall.
    const std::size_t want = std::min(sizeof buffer, count - out.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

// The connection stays open after the last read, so the sender sees a printer that is still there
// but takes nothing more. Until the thread is joined, connection_ and received_ belong to it.
void StallingNetworkPrinter::read_then_stop(std::size_t count) {
  reader_ = std::thread([this, count] {
    connection_ = accept_within(listener_, 5000);
    if (connection_ >= 0) read_into(connection_, received_, count);
  });
}

// The descriptor is kept local, so connection_ remains -1 after this.
void StallingNetworkPrinter::read_then_close(std::size_t count) {
  reader_ = std::thread([this, count] {
    const int fd = accept_within(listener_, 5000);
    if (fd < 0) return;
    read_into(fd, received_, count);
    ::close(fd);
  });
}

int StallingNetworkPrinter::later_connections() {
  // Joining first keeps the reader's own connection out of the count, which covers only those
  // already queued.
  if (reader_.joinable()) reader_.join();
  int n = 0;
  for (int fd = accept_within(listener_, 0); fd >= 0; fd = accept_within(listener_, 0)) {
    ::close(fd);
    ++n;
  }
  return n;
}

RecordingNetworkPrinter::RecordingNetworkPrinter(std::chrono::milliseconds per_kib) {
  // With a pace, the small receive buffer makes the sender feel the slow reading instead of
  // leaving its job in the kernel.
  listener_ = listen_on_loopback(8, per_kib.count() == 0 ? 0 : 4096, port_);
  thread_ = std::thread([this, per_kib] {
    while (!stop_) {
      // The short timeout lets the thread look at stop_ about every 50 ms while no job comes.
      const int fd = accept_within(listener_, 50);
      if (fd < 0) continue;
      std::string job;
      if (per_kib.count() == 0) {
        read_into(fd, job, std::string::npos);
      } else {
        // Takes up to 1024 bytes after each pause, until a round brings nothing new. A job of 1500
        // bytes grows from 0 to 1024 to 1500, and a last round that leaves it at 1500 ends the
        // loop. Starting had at 1 lets the first round run on an empty job.
        for (std::size_t had = 1; had != job.size() && !stop_;) {
          had = job.size();
          std::this_thread::sleep_for(per_kib);
          read_into(fd, job, job.size() + 1024);
        }
      }
      ::close(fd);
      // A job is added only after its connection is closed, so jobs() does not return one half
      // read. The lock is not held during the reading.
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
  });
}

// Keeps only each job's size and end time, not its bytes, so that a large job costs no memory here
// beyond the one read buffer.
CountingNetworkPrinter::CountingNetworkPrinter() {
  listener_ = listen_on_loopback(8, 0, port_);
  thread_ = std::thread([this] {
    std::vector<char> buffer(1 << 20);
    while (!stop_) {
      const int fd = accept_within(listener_, 50);
      if (fd < 0) continue;
      std::size_t bytes = 0;
      // Unlike read_into, this has no limit on silence: a connection may stay idle as long as the
      // printer runs, and stop_ is looked at between the 50 ms polls.
      while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) == 0) continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes += static_cast<std::size_t>(n);
      }
      // Taken before the close and the lock, so that waiting for the mutex does not count as part
      // of the job.
      const auto ended = std::chrono::steady_clock::now();
      ::close(fd);
      const std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back({bytes, ended});
    }
  });
}

CountingNetworkPrinter::~CountingNetworkPrinter() {
  // The thread polls the listener, so it must be stopped and joined before the listener is closed.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

// Jobs are numbered from 0 in the order they ended. The list is looked at before the deadline, so
// even a wait of 0 returns a job that is already there.
std::optional<CountingNetworkPrinter::Job> CountingNetworkPrinter::job(
    std::size_t n, std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (true) {
    {
      // The lock ends with this block, before the sleep; otherwise the thread could not add the
      // job waited for.
      const std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.size() > n) return jobs_[n];
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

RecordingNetworkPrinter::~RecordingNetworkPrinter() {
  // The thread may be inside read_into when this is set, so the join can last until that call's 5
  // s without a byte have passed.
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

std::vector<std::string> RecordingNetworkPrinter::jobs(std::size_t count,
                                                       std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (true) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // At the deadline the jobs so far are returned, which may be fewer than count. The copy is
      // made under the lock.
      if (jobs_.size() >= count || std::chrono::steady_clock::now() >= until) return jobs_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string StallingNetworkPrinter::read_all() {
  if (reader_.joinable()) reader_.join();
  // After read_then_stop the stalled connection goes on, and the result begins with the bytes
  // taken before the stop. With no connection yet, one is awaited for up to 5 s.
  if (connection_ < 0) connection_ = accept_within(listener_, 5000);
  if (connection_ >= 0) read_into(connection_, received_, std::string::npos);
  return received_;
}

// The socket is bound but does not listen, so a connection to its port is refused. Holding it open
// keeps the port from being given to another program meanwhile.
RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot bind a port on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

// Nothing accepts from this listener, so once its queue is full a further connection attempt gets
// no answer.
UnansweringPort::UnansweringPort() {
  listener_ = listen_on_loopback(0, 0, port_);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port_);
  // A queue of length 0 holds one connection (made to the end); a second makes sure it is full.
  for (const int flags : {0, static_cast<int>(SOCK_NONBLOCK)}) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0) continue;
    // Whether it completes is what the printer is for: the second one, without blocking, stays
    // in progress while the queue is full.
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Kept open whether or not it connected, so that the queue stays full for as long as the
    // object lives.
    waiting_.push_back(fd);
  }
}

UnansweringPort::~UnansweringPort() {
  for (const int fd : waiting_) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

FifoReader::FifoReader(const std::filesystem::path& fifo) {
  // Without O_NONBLOCK the open would wait until some program opens the FIFO for writing.
  fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("cannot open " + fifo.string());
}

FifoReader::~FifoReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FifoReader::read_available() {
  return read_to_end(fd_);
}

// False when the path already exists, among other failures.
bool make_fifo(const std::filesystem::path& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}

namespace {

// Starts program in folder cwd with in_fd, out_fd and (unless it is -1) err_fd as its standard
// input, output and error; the process id, or -1 when it cannot start.
pid_t spawn_with(const std::filesystem::path& program, const std::filesystem::path& cwd,
                 ProgramVectors& vectors, int in_fd, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so the program keeps these standard descriptors
  // while the pipe ends they came from close at its start.
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  // The actions run before the program is loaded, so a relative program path is looked up from
  // cwd.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  return rc == 0 ? pid : -1;
}

}  // namespace

std::vector<std::string> environment_with(const std::map<std::string, std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited entries that settings also names are left out, so each setting appears once, with
    // the new value. With TZ in settings, an inherited "TZ=..." goes and the new one is added
    // below.
    if (settings.count(name) == 0) env.push_back(entry);
  }
  for (const auto& [name, value] : settings) {
    std::string entry = name;
    entry.append("=").append(value);
    env.push_back(std::move(entry));
  }
  return env;
}

ProgramVectors::ProgramVectors(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& settings)
    : ProgramVectors(program, args, environment_with(settings)) {}

ProgramVectors::ProgramVectors(const std::filesystem::path& program,
                               const std::vector<std::string>& args, std::vector<std::string> env)
    : argv_text_{program.string()}, env_text_(std::move(env)) {
  // All texts must be in place before any pointer is taken: a growing vector moves its strings and
  // would leave argv_ pointing at old memory. The program's own path comes first, as argv[0], and
  // a null pointer ends each array.
  argv_text_.insert(argv_text_.end(), args.begin(), args.end());
  argv_.reserve(argv_text_.size() + 1);
  for (std::string& a : argv_text_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  envp_.reserve(env_text_.size() + 1);
  for (std::string& e : env_text_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

ProgramRun run_with_input(const std::filesystem::path& program,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& settings,
                          const std::filesystem::path& cwd, const std::string& input) {
  ProgramVectors vectors(program, args, settings);

  // A program that ends before reading its script must not end the test with it.
  struct sigaction ignore {};
  // This holds for the whole test process from here on, and since ignored signals stay ignored
  // across exec, for the programs it starts too.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec matters for in[1]: a program that inherited it would hold its own input open and
  // not see its end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // The closes that follow drop the test's copies of the program's ends; with out[1] or err[1]
  // still open here, reading to the end would not finish.
  const pid_t pid = spawn_with(program, cwd, vectors, in[0], out[1], err[1]);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw std::runtime_error(std::string("cannot start ") + program.string());
  }
  // The scripts are small: they fit the pipe, so writing them first cannot block for long.
  write_all(in[1], input);
  ::close(in[1]);
  run.output = read_to_end(out[0]);
  run.errors = read_to_end(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program killed by signal 9 gives exit_code -1 and signal 9; one that ends by itself has
  // signal 0.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

// Lets the program run on input until shown appears in its output, takes its peak memory at that
// moment, then sends then and times the rest up to its end. Its standard error stays the test's
// own.
RunFromShown run_from_shown(const std::filesystem::path& program,
                            const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& settings,
                            const std::filesystem::path& cwd, const std::string& input,
                            const std::string& shown, const std::string& then) {
  ProgramVectors vectors(program, args, settings);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = spawn_with(program, cwd, vectors, in[0], out[1], -1);
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) throw std::runtime_error("cannot start " + program.string());
  // The pipe is left open after this, so the program waits for more input instead of finding the
  // end.
  write_all(in[1], input);
  std::string output;
  char buffer[4096];
  RunFromShown run;
  while (true) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
    // The whole output so far is searched, as shown may arrive split over two reads.
    if (output.find(shown) == std::string::npos) continue;
    // Read while the program still runs, since the figure is gone from /proc once it has ended. If
    // the output ends before shown appears, peak_kib keeps its initial value.
    run.peak_kib = peak_resident_kib(pid);
    break;
  }
  const auto from = std::chrono::steady_clock::now();
  write_all(in[1], then);
  ::close(in[1]);
  // The remaining output is read and dropped, so that the program cannot block on a full pipe
  // before it ends.
  while (::read(out[0], buffer, sizeof buffer) > 0) {
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Measured after waitpid, so the time covers the handling of then and the program's exit as
  // well.
  run.ms_to_end =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace plat::testing
