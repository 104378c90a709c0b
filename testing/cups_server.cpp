// The private CUPS server of the tests.
#include "testing/cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "testing/file_helpers.h"
#include "testing/shell_command.h"

namespace plat::testing {
namespace {

namespace fs = std::filesystem;

// Probed with access() before a test builds anything on them: the first two by unavailable(), the
// other three by text_driver_unavailable().
constexpr const char* CUPSD = "/usr/sbin/cupsd";
constexpr const char* SOCKET_BACKEND = "/usr/lib/cups/backend/socket";
constexpr const char* PPD_COMPILER = "/usr/bin/ppdc";
constexpr const char* FILTERS_DRIVERS = "/usr/share/cups/drv/cupsfilters.drv";
constexpr const char* TEXT_FILTER = "/usr/lib/cups/filter/texttotext";
constexpr auto START_WITHIN = std::chrono::seconds(60);
constexpr auto STOP_WITHIN = std::chrono::seconds(5);
// What a failed test shows of the log: the end, where the job it printed is.
constexpr std::size_t LOG_SHOWN_BYTES = 48 * 1024;

void write_file(const fs::path& path, const std::string& text) {
  if (!testing_files::put_text(path, text))
    throw std::runtime_error("cannot write " + path.string());
}

// The address is a local socket's path; libcups takes the port only for form's sake.
http_t* connect_to(const std::string& address) {
  // Blocking mode, with at most 2000 ms for the connection itself. The result is null when nobody
  // listens yet, which start() meets while the server comes up; otherwise the caller must close it
  // with httpClose().
  return httpConnect2(address.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                      2000, nullptr);
}

// One request to the server; its IPP status, or nullopt when the server did not answer.
std::optional<ipp_status_t> request(const std::string& address, ipp_t* req) {
  // Takes over req on every path: without a connection it is deleted here, otherwise
  // cupsDoRequest() frees it. A caller must not touch it afterwards, and needs a new one for each
  // try.
  http_t* http = connect_to(address);
  if (http == nullptr) {
    ippDelete(req);
    return std::nullopt;
  }
  ipp_t* response = cupsDoRequest(http, req, "/admin/");
  httpClose(http);
  if (response == nullptr) return std::nullopt;
  const ipp_status_t status = ippGetStatusCode(response);
  ippDelete(response);
  return status;
}

// The caller owns the result until it hands it to request(). The "localhost" in the URI only names
// the queue; which server is asked depends on the address given to request().
ipp_t* printer_request(int operation, const std::string& queue) {
  ipp_t* req = ippNewRequest(static_cast<ipp_op_t>(operation));
  const std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return req;
}

}  // namespace

std::optional<std::string> PrivateCupsServer::unavailable() {
  if (::access(CUPSD, X_OK) != 0) return std::string(CUPSD) + " is not installed";
  if (::access(SOCKET_BACKEND, X_OK) != 0) {
    return std::string("the CUPS socket backend ") + SOCKET_BACKEND + " is not installed";
  }
  return std::nullopt;
}

std::optional<std::string> PrivateCupsServer::text_driver_unavailable() {
  if (auto why = unavailable()) return why;
  for (const char* needed : {PPD_COMPILER, FILTERS_DRIVERS, TEXT_FILTER}) {
    if (::access(needed, R_OK) != 0) return std::string(needed) + " is not installed";
  }
  return std::nullopt;
}

fs::path PrivateCupsServer::text_only_ppd(const fs::path& folder, const std::string& encoding) {
  fs::path made = folder / "textonly.ppd";
  // ppdc compiles the driver file into `folder` and takes the PPD's name from it, so the exit
  // status alone is not trusted: textonly.ppd must also be there.
  const std::string command = std::string(PPD_COMPILER) + " -d " + shell_quoted(folder.string()) +
                              " " + shell_quoted(FILTERS_DRIVERS) + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(made)) {
    throw std::runtime_error("ppdc made no text-only driver");
  }
  std::string ppd = testing_files::file_text(made);
  // Only the first match is replaced, and only the matched text: with "CP437" the line becomes
  // "*DefaultPrinterEncoding: CP437". A driver without that line throws rather than printing in an
  // encoding the test did not ask for.
  const std::string ascii = "*DefaultPrinterEncoding: ASCII";
  const std::size_t at = ppd.find(ascii);
  if (at == std::string::npos) throw std::runtime_error("the text-only driver has no encoding");
  ppd.replace(at, ascii.size(), "*DefaultPrinterEncoding: " + encoding);
  write_file(made, ppd);
  return made;
}

// The folders and all configuration files must be in place before start(), as cupsd reads them
// when it starts. A constructor that throws does not run this class's destructor, so start()
// itself calls stop() when the server does not come up.
PrivateCupsServer::PrivateCupsServer(const std::string& queue, uint16_t device_port,
                                     const std::vector<Queue>& more, bool job_history)
    : queue_(queue) {
  // Its own folder, open to the unprivileged user that the server runs its backends as.
  ::chmod(root_.path().c_str(), 0755);
  // The mode is set on each folder by chmod because the one given at creation is cut down by the
  // umask.
  for (const char* dir : {"spool", "spool/tmp", "cache", "state", "log", "ppd"}) {
    fs::create_directories(root_ / dir);
    ::chmod((root_ / dir).c_str(), 0755);
  }
  // A local socket in that folder rather than a TCP port: a port found free and handed to the
  // server can be taken by another test in between, a path of our own cannot.
  address_ = (root_ / "cupsd.sock").string();

  // No authentication and a policy that requires no user: this is what lets queue_request() change
  // the queue without a password.
  write_file(root_ / "cupsd.conf",
             "Listen " + address_ +
                 "\n"
                 "LogLevel debug\n"
                 "Browsing No\n"
                 "BrowseLocalProtocols none\n"
                 "DefaultAuthType None\n"
                 "WebInterface No\n"
                 "PreserveJobFiles No\n"
                 // A job's control file written at once, as a server that has run for a while
                 // has it: a killed server finds its jobs again.
                 "DirtyCleanInterval 0\n" +
                 std::string(job_history ? "" : "PreserveJobHistory No\n") +
                 "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                 "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
  // Every path lies below root_, so the server's files go when stop() removes that folder.
  std::string files =
      "ServerRoot " + root_.path().string() + "\nRequestRoot " + (root_ / "spool").string() +
      "\nTempDir " + (root_ / "spool/tmp").string() + "\nCacheDir " + (root_ / "cache").string() +
      "\nStateDir " + (root_ / "state").string() + "\nErrorLog " +
      (root_ / "log/error_log").string() + "\nAccessLog " + (root_ / "log/access_log").string() +
      "\nPageLog " + (root_ / "log/page_log").string() + "\nPrintcap " +
      (root_ / "printcap").string() + "\nFileDevice No\nSandboxing relaxed\n";
  // As root the server refuses to run its backends as root: they get the printing user.
  if (::getuid() == 0) files += "User lp\nGroup lp\n";
  write_file(root_ / "cups-files.conf", files);
  // `kind` names both the opening and the closing tag: "DefaultPrinter" marks the destination used
  // when none is named, and is given to one queue only; the others are "Printer".
  auto printer = [](const char* kind, const std::string& name, uint16_t port) {
    return std::string("<") + kind + " " + name +
           ">\nInfo Test printer\nDeviceURI socket://127.0.0.1:" + std::to_string(port) +
           "\nState Idle\nAccepting Yes\nShared No\n</" + kind + ">\n";
  };
  std::string printers = printer("DefaultPrinter", queue, device_port);
  for (const Queue& q : more) {
    printers += printer("Printer", q.name, q.device_port);
    // cupsd finds a queue's driver by name, as ppd/NAME.ppd below its ServerRoot; a queue without
    // such a file stays raw. copy_file() throws when the target exists, so two queues with drivers
    // cannot share a name.
    if (!q.ppd.empty()) {
      fs::copy_file(q.ppd, root_ / "ppd" / (q.name + ".ppd"));
      ::chmod((root_ / "ppd" / (q.name + ".ppd")).c_str(), 0644);
    }
  }
  write_file(root_ / "printers.conf", printers);
  start();
}

// Also called by a test after kill_server(), with the same configuration and spool. No server may
// be running then: fork() overwrites pid_, the only handle on the old one.
void PrivateCupsServer::start() {
  const std::string conf = (root_ / "cupsd.conf").string();
  const std::string files_conf = (root_ / "cups-files.conf").string();
  const std::string log = (root_ / "log/cupsd.out").string();
  // Taken before the fork, for the child to compare with.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The server must not outlive a test that dies.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl(). If it died before, the child
    // already has another parent and ends here. Its own process group, made next, lets
    // kill_server() and stop() signal it together with its children.
    if (::getppid() != parent) ::_exit(1);
    ::setpgid(0, 0);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execl(CUPSD, CUPSD, "-f", "-c", conf.c_str(), "-s", files_conf.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }

  const auto until = std::chrono::steady_clock::now() + START_WITHIN;
  while (true) {
    // An OK answer shows both that the socket is open and that the queue was loaded. No answer and
    // any other status are simply tried again.
    if (request(address_, printer_request(IPP_OP_GET_PRINTER_ATTRIBUTES, queue_)) ==
        IPP_STATUS_OK) {
      break;
    }
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
    if (ended || std::chrono::steady_clock::now() >= until) {
      // The process has been reaped, so its number may be given to another one; stop() must not
      // signal it.
      if (ended) pid_ = -1;
      // Read before stop(), which removes the folder holding both logs.
      const std::string why =
          testing_files::file_text(log) + testing_files::file_text(root_ / "log/error_log");
      stop();
      throw std::runtime_error("cupsd did not start:\n" + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  use_print_server(address_);
}

std::string PrivateCupsServer::error_log() const {
  std::string log = testing_files::file_text(root_ / "log/error_log");
  if (log.size() <= LOG_SHOWN_BYTES) return log;
  // Starts at a whole line: for a log of 60000 bytes the search begins at 10848 (60000 - 49152),
  // and the text after the next newline is shown. Without a newline there, the cut falls inside a
  // line.
  const std::size_t from = log.find('\n', log.size() - LOG_SHOWN_BYTES);
  return "...\n" + log.substr(from == std::string::npos ? log.size() - LOG_SHOWN_BYTES : from + 1);
}

void PrivateCupsServer::pause() {
  ::kill(pid_, SIGSTOP);
}

void PrivateCupsServer::resume() {
  ::kill(pid_, SIGCONT);
}

// Unlike stop(), this leaves root_ alone, so start() finds the spool again. The negative number
// addresses the whole process group.
void PrivateCupsServer::kill_server() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A killed process cannot remove its own socket file. An error, such as no file being there, is
  // ignored.
  std::error_code ec;
  fs::remove(address_, ec);
}

bool PrivateCupsServer::job_saved(std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (true) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / "spool", ec)) {
      // Control files are named "c" and the job number in at least five digits, so job 1 is
      // "c00001" and the prefix fits numbers up to 9999; data files begin with "d". Any job's file
      // counts, also that of an earlier job.
      if (entry.path().filename().string().starts_with("c0")) return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PrivateCupsServer::~PrivateCupsServer() {
  stop();
}

void PrivateCupsServer::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + STOP_WITHIN;
    int status = 0;
    // 0 means still running; the loop ends once the process is reaped. A server left paused does
    // not act on SIGTERM, so it is ended by SIGKILL at the deadline.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid_, SIGKILL);  // anything of its group left behind
    // Makes a second call, as from the destructor after a failed restart, skip the signals.
    pid_ = -1;
  }
  root_.remove();
}

void PrivateCupsServer::queue_request(int operation) {
  const auto status = request(address_, printer_request(operation, queue_));
  // No answer (nullopt) compares unequal too, so it throws like a refusal.
  if (status != IPP_STATUS_OK) throw std::runtime_error("the CUPS server refused a queue change");
}

// A stopped queue still takes jobs and keeps them waiting, whereas reject_jobs() turns new ones
// away and lets those already queued print.
void PrivateCupsServer::stop_queue() {
  queue_request(IPP_OP_PAUSE_PRINTER);
}
void PrivateCupsServer::start_queue() {
  queue_request(IPP_OP_RESUME_PRINTER);
}
void PrivateCupsServer::reject_jobs() {
  queue_request(IPP_OP_CUPS_REJECT_JOBS);
}
void PrivateCupsServer::accept_jobs() {
  queue_request(IPP_OP_CUPS_ACCEPT_JOBS);
}

std::vector<PrivateCupsServer::Job> PrivateCupsServer::jobs(const std::string& queue) {
  std::vector<Job> out;
  http_t* http = connect_to(address_);
  if (http == nullptr) return out;
  cups_job_t* found = nullptr;
  // The 0 asks for the jobs of all users, not just this one's. A failed call gives -1, so the loop
  // adds nothing and the result is empty, as it is without a connection.
  const int n = cupsGetJobs2(http, &found, queue.empty() ? queue_.c_str() : queue.c_str(), 0,
                             CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < n; ++i) out.push_back({found[i].id, static_cast<int>(found[i].state)});
  cupsFreeJobs(n, found);
  httpClose(http);
  std::sort(out.begin(), out.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
  return out;
}

std::vector<int> PrivateCupsServer::settled_job_states(std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (true) {
    std::vector<int> states;
    bool settled = true;
    // An empty list counts as settled and returns at once, so the job must have been submitted
    // before. States 9 and 7 are settled; 9 and 5 are asked for again, and returned as they are
    // when time runs out.
    for (const Job& job : jobs()) {
      states.push_back(job.state);
      settled = settled && job.state >= JOB_CANCELED;
    }
    if (settled || std::chrono::steady_clock::now() >= until) return states;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Stays in force after the server has stopped, until the next call. The requests made by
// PrivateCupsServer do not depend on it, as they connect by address.
void use_print_server(const std::string& address) {
  cupsSetServer(address.c_str());
}

}  // namespace plat::testing
