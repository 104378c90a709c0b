// lp, lp:QUEUE: a CUPS queue, spoken to through the CUPS library. Each document is one job,
// created when the document's first bytes go out and streamed into the spooler; the document
// counts as printed once the job has completed. In between, the queue's and the job's state
// are the printer's status:
//   the job is taking bytes                               ready
//   the job waits in the queue or is being printed        busy
//   the queue is stopped, rejects jobs or does not exist  off line (not selected, I/O error)
//   the server cannot be reached                          I/O error and time-out
//   the job was cancelled, aborted, or the server went away while it was being sent
//                                                          I/O error, for the rest of the run
// A job is only created while the queue accepts and is not stopped, so that giving up leaves
// nothing in the queue; a job that is given up (the program ends before it completed) is
// cancelled. Where the CUPS library is not installed, no server can be reached.
#include <cups/cups.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "platform/pc/clock.h"
#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

// The CUPS library is loaded when a spooler is first used, not at every start of the program:
// it brings some thirty libraries whose set-up would cost a start more than the rest of it.
// clang-format off
#define CUPS_FUNCTIONS(F) \
  F(cupsCancelJob2) \
  F(cupsCreateJob) \
  F(cupsDoRequest) \
  F(cupsEncryption) \
  F(cupsFinishDocument) \
  F(cupsGetDefault2) \
  F(cupsLastError) \
  F(cupsServer) \
  F(cupsSetPasswordCB2) \
  F(cupsStartDocument) \
  F(cupsUser) \
  F(cupsWriteRequestData) \
  F(httpClose) \
  F(httpConnect2) \
  F(ippAddString) \
  F(ippAddStrings) \
  F(ippDelete) \
  F(ippFindAttribute) \
  F(ippGetBoolean) \
  F(ippGetInteger) \
  F(ippGetStatusCode) \
  F(ippNewRequest) \
  F(ippPort)
// clang-format on

constexpr const char* CUPS_LIBRARY_FILE = "libcups.so.2";

struct CupsLibrary {
// The argument is a function's name, which cannot stand in parentheses here.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CUPS_POINTER(name) decltype(&::name) name = nullptr;
  CUPS_FUNCTIONS(CUPS_POINTER)
#undef CUPS_POINTER
};

CupsLibrary load_cups() {
  CupsLibrary lib;
  void* handle = ::dlopen(CUPS_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return lib;
  bool all = true;
#define CUPS_LOOKUP(name)                                         \
  if (void* symbol = ::dlsym(handle, #name); symbol != nullptr) { \
    std::memcpy(&lib.name, &symbol, sizeof symbol);               \
  } else {                                                        \
    all = false;                                                  \
  }
  CUPS_FUNCTIONS(CUPS_LOOKUP)
#undef CUPS_LOOKUP
  if (!all) return CupsLibrary{};
  return lib;
}

// The library, or nullptr where it is not installed (then no server can be reached).
const CupsLibrary* cups() {
  static const CupsLibrary lib = load_cups();
  return lib.httpConnect2 != nullptr ? &lib : nullptr;
}

constexpr uint8_t OFF_LINE = LPT_IO_ERROR;
constexpr uint8_t SERVER_GONE = LPT_IO_ERROR | LPT_TIME_OUT;
// Asking the server on every 2 ms poll would keep it busy: the answer is kept this long.
constexpr uint64_t ASK_EVERY_MS = 200;
constexpr int CONNECT_MS = 3000;
constexpr const char* JOB_TITLE = "VELDRO";

// The library asks on the terminal for a password when the server wants one; here it never
// asks (a job that needs one shows as a printer error).
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

http_t* connect_to_server() {
  if (cups() == nullptr) return nullptr;
  cups()->cupsSetPasswordCB2(no_password, nullptr);
  return cups()->httpConnect2(cups()->cupsServer(), cups()->ippPort(), nullptr, AF_UNSPEC,
                              cups()->cupsEncryption(), 1, CONNECT_MS, nullptr);
}

class Connection {
 public:
  Connection() = default;
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* get() {
    if (http_ == nullptr) http_ = connect_to_server();
    return http_;
  }
  void close() {
    if (http_ != nullptr) cups()->httpClose(http_);
    http_ = nullptr;
  }

 private:
  http_t* http_ = nullptr;
};

class SpoolerPrinter final : public PrinterPort {
 public:
  explicit SpoolerPrinter(std::string queue)
      : PrinterPort(PRINTER_BUFFER_BYTES), queue_(std::move(queue)) {}
  ~SpoolerPrinter() override {
    // A document given up: its job must not print, nor wait in the queue half sent.
    if (job_id_ != 0) lose_job();
  }

 protected:
  uint8_t deliver() override {
    if (lost_) return LPT_FAILED;
    if (job_id_ == 0) {
      const uint8_t status = start_job();
      if (status != LPT_READY) return status;
    }
    if (pending_count() == 0) return LPT_READY;
    if (cups()->cupsWriteRequestData(job_.get(), reinterpret_cast<const char*>(pending()),
                                     pending_count()) != HTTP_STATUS_CONTINUE) {
      lose_job();
      return LPT_FAILED;
    }
    drop_delivered(pending_count());
    return LPT_READY;
  }

  uint8_t end_job() override {
    if (lost_) return LPT_FAILED;
    if (job_id_ == 0) return LPT_READY;  // nothing was printed
    if (!sent_) {
      if (cups()->cupsFinishDocument(job_.get(), destination_.c_str()) >
          IPP_STATUS_OK_EVENTS_COMPLETE) {
        lose_job();
        return LPT_FAILED;
      }
      job_.close();
      sent_ = true;
      asked_ms_ = 0;
    }
    if (!time_to_ask()) return last_status_;
    last_status_ = job_status();
    if (last_status_ == LPT_READY) {
      job_id_ = 0;
      sent_ = false;
      asked_ms_ = 0;  // the next document's queue is asked at once
    }
    return last_status_;
  }

 private:
  bool time_to_ask() {
    const uint64_t now = clock_ms();
    if (asked_ms_ != 0 && now - asked_ms_ < ASK_EVERY_MS) return false;
    asked_ms_ = now == 0 ? 1 : now;
    return true;
  }

  // The job is created only on a queue that would print it.
  uint8_t start_job() {
    if (cups() == nullptr) return SERVER_GONE;
    if (!time_to_ask()) return last_status_ == LPT_READY ? LPT_BUSY : last_status_;
    last_status_ = queue_status();
    if (last_status_ != LPT_READY) return last_status_;
    http_t* http = job_.get();
    if (http == nullptr) return last_status_ = SERVER_GONE;
    job_id_ = cups()->cupsCreateJob(http, destination_.c_str(), JOB_TITLE, 0, nullptr);
    if (job_id_ == 0) {
      // Refused (the queue stopped accepting since it was asked): tried again later.
      job_.close();
      return last_status_ = cups()->cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                                ? SERVER_GONE
                                : OFF_LINE;
    }
    if (cups()->cupsStartDocument(http, destination_.c_str(), job_id_, JOB_TITLE, CUPS_FORMAT_RAW,
                                  1) != HTTP_STATUS_CONTINUE) {
      lose_job();
      return LPT_FAILED;
    }
    return LPT_READY;
  }

  // The job can no longer be completed: what was sent of it is cancelled, and the rest of the
  // document never goes out in another job.
  void lose_job() {
    lost_ = true;
    job_.close();
    if (http_t* http = query_.get()) cups()->cupsCancelJob2(http, destination_.c_str(), job_id_, 0);
    job_id_ = 0;
  }

  // One request on the query connection; nullptr (and the connection closed, to be made
  // afresh) when the server did not answer.
  ipp_t* ask(ipp_t* request, const char* resource) {
    http_t* http = query_.get();
    if (http == nullptr) {
      cups()->ippDelete(request);
      return nullptr;
    }
    ipp_t* response = cups()->cupsDoRequest(http, request, resource);
    if (response == nullptr) query_.close();
    return response;
  }

  uint8_t queue_status() {
    if (destination_.empty()) {
      http_t* http = query_.get();
      if (http == nullptr) return SERVER_GONE;
      const char* name = queue_.empty() ? cups()->cupsGetDefault2(http) : queue_.c_str();
      if (name == nullptr) return OFF_LINE;  // no default destination
      destination_ = name;
    }
    ipp_t* request = cups()->ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + destination_;
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
    static const char* const WANTED[] = {"printer-state", "printer-is-accepting-jobs"};
    cups()->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                          nullptr, WANTED);
    ipp_t* response = ask(request, "/");
    if (response == nullptr) return SERVER_GONE;
    uint8_t status = OFF_LINE;
    if (cups()->ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
      ipp_attribute_t* state = cups()->ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
      ipp_attribute_t* accepting =
          cups()->ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
      if (state != nullptr && cups()->ippGetInteger(state, 0) != IPP_PSTATE_STOPPED &&
          accepting != nullptr && cups()->ippGetBoolean(accepting, 0)) {
        status = LPT_READY;
      }
    }
    cups()->ippDelete(response);
    // Until a job is there, the default destination may change.
    if (status != LPT_READY && queue_.empty() && job_id_ == 0) destination_.clear();
    return status;
  }

  uint8_t job_status() {
    ipp_t* request = cups()->ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id_);
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         cups()->cupsUser());
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         nullptr, "job-state");
    ipp_t* response = ask(request, "/");
    if (response == nullptr) return SERVER_GONE;  // the job waits on the server
    ipp_attribute_t* attr = cups()->ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    const int state = attr != nullptr ? cups()->ippGetInteger(attr, 0) : IPP_JSTATE_ABORTED;
    cups()->ippDelete(response);
    if (state == IPP_JSTATE_COMPLETED) return LPT_READY;
    if (state >= IPP_JSTATE_CANCELED) {
      lost_ = true;
      job_id_ = 0;
      return LPT_FAILED;
    }
    // Waiting or printing: busy, unless the queue will not print it now.
    const uint8_t queue = queue_status();
    return queue == LPT_READY ? LPT_BUSY : queue;
  }

  std::string queue_;        // empty: the default destination
  std::string destination_;  // the queue the job goes to
  Connection job_;           // creates and streams the job
  Connection query_;         // the queue's and the job's state, cancelling
  int job_id_ = 0;
  bool sent_ = false;  // the whole document is in the job
  bool lost_ = false;
  uint64_t asked_ms_ = 0;
  uint8_t last_status_ = LPT_BUSY;
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler_printer(const std::string& queue) {
  return std::make_unique<SpoolerPrinter>(queue);
}

bool spooler_has_default_destination() {
  http_t* http = connect_to_server();
  if (http == nullptr) return false;
  const bool found = cups()->cupsGetDefault2(http) != nullptr;
  cups()->httpClose(http);
  return found;
}

}  // namespace plat
