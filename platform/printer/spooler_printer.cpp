// lp, lp:QUEUE: a CUPS queue. Each document is one job, streamed to the server as it is printed
// in a single Print-Job request, so that the job only comes into being once the whole document
// is there: a document given up half sent (Escape, a signal, a server that went away) leaves
// nothing in the queue. The document counts as printed once the job has completed. In between,
// the queue's and the job's state are the printer's status:
//   the job is taking bytes                               ready
//   the job waits in the queue or is being printed        busy
//   the queue is stopped, rejects jobs or does not exist  off line (not selected, I/O error)
//   the server cannot be reached or does not answer       I/O error and time-out
//   the job was cancelled, aborted, or the server went away while it was being sent
//                                                          I/O error, for the rest of the run
// A raw queue gets the document's bytes as they are; any other queue has a driver that makes
// pages of text, and gets the document as UTF-8 text, form feeds as page breaks (a text-only
// printer only what its character set holds).
//
// Every call to the server is made by a thread of the port's own: the program's key loop only
// hands bytes over and reads the status, so a server that stops answering can never hold it.
// A job that is given up once it exists (the program ends before it completed) is cancelled;
// when the server does not take the cancel at once, a small process of its own (made before the
// thread, see late_cancel.h) goes on asking it for a while after the program has ended. A program
// that ends once the whole document is on the server but before the server's answer has named the
// job waits for that answer (as long as any request is given), so that the job is known and
// cancelled too.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/plain_ascii.h"
#include "platform/printer/cups_library.h"
#include "platform/printer/late_cancel.h"
#include "platform/printer/printer_targets.h"

namespace plat {
namespace {

using cups_client::CallLimit;
using cups_client::cups;
using cups_client::real_ms;

constexpr uint8_t OFF_LINE = LPT_IO_ERROR;
constexpr uint8_t SERVER_GONE = LPT_IO_ERROR | LPT_TIME_OUT;
// Bytes handed to the job's thread that it has not sent yet, at most: enough that the thread
// never runs dry while the key loop pauses between two polls of a full port.
constexpr std::size_t OUTBOX_BYTES = 2 * 1024 * 1024;
// A queue that would not print is asked again this often. A job being printed is asked soon
// (a short job has completed within moments), then at intervals that double up to the longest,
// so that a long job costs the server and the program next to nothing while the program still
// goes on soon after it has completed; Escape and signals never wait for these (the key loop
// does not wait on the job's thread).
constexpr uint64_t ASK_QUEUE_EVERY_MS = 200;
constexpr uint64_t ASK_JOB_FIRST_MS = 5;
constexpr uint64_t ASK_JOB_MOST_MS = 250;
// A request the server has not answered within this long is given up (and made again later).
constexpr uint64_t REQUEST_WITHIN_MS = 5000;
constexpr int CONNECT_MS = 2000;
// The answer that names the job is read in slices this long: the library gives up reading an
// answer's body when nothing more of it has come for one slice (whatever the connection's
// waits say), and a server on a busy machine may send the body a while after its header. An
// answer lost so would leave a job nothing knows of.
constexpr double RESPONSE_SLICE_S = 2.0;
// A call under way for longer than this shows as a server that does not answer.
constexpr uint64_t NO_ANSWER_MS = 2000;
// At the end of the program: how long the job's thread has to end (and cancel the job), and
// how long the process left behind goes on asking the server to cancel it.
constexpr auto WORKER_ENDS_WITHIN = std::chrono::milliseconds(60);
constexpr uint64_t CANCEL_AT_ONCE_MS = 40;
// The connection that asks for the default destination is given up after this long.
constexpr int DEFAULT_CONNECT_MS = 1000;

constexpr const char* JOB_TITLE = "VELDRO";
constexpr const char* RAW_QUEUE_MODEL = "Local Raw Printer";
// The model of cups-filters' text-only printer, whose filter converts UTF-8 text to the
// printer's own character set.
constexpr const char* TEXT_ONLY_MODEL = "Text-Only";
constexpr const char* TEXT_FORMAT = "text/plain;charset=utf-8";

// What a queue with a driver is sent: code page 437 text as UTF-8 (the line ends, tabs and
// form feeds stay what they are, every other code is its character), or, for a text-only
// printer, only what the printer's character set holds: its filter prints nothing at all of a
// job with a character it cannot give the printer. There the control codes other than line
// ends, tabs and form feeds are left out (the triangles among them become VELDRO's plain
// replacements), and the extended codes are sent as themselves where the printer has code
// page 437, else as those replacements.
enum class TextKind { Unicode, TextOnlyCp437, TextOnlyAscii };

void append_as_text(std::string& out, const uint8_t* bytes, std::size_t count, TextKind kind) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    const bool control = b == '\t' || b == '\n' || b == '\f' || b == '\r';
    if ((b >= 0x20 && b < 0x7F) || control) {
      out.push_back(static_cast<char>(b));
    } else if (kind == TextKind::Unicode || (kind == TextKind::TextOnlyCp437 && b >= 0x80)) {
      append_utf8(out, cp437_to_unicode(b));
    } else if (CONVERSION_TABLE[b] != b) {
      out.push_back(static_cast<char>(CONVERSION_TABLE[b]));
    }
  }
}

// The character set a text-only printer's driver description names by default ("ASCII",
// "CP437", ...); empty when it names none.
std::string default_printer_encoding(const std::string& ppd) {
  const std::string key = "*DefaultPrinterEncoding:";
  const std::size_t at = ppd.find(key);
  if (at == std::string::npos) return {};
  std::size_t i = at + key.size();
  while (i < ppd.size() && (ppd[i] == ' ' || ppd[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < ppd.size() && ppd[end] > ' ') ++end;
  return ppd.substr(i, end - i);
}

class Connection {
 public:
  Connection(const cups_client::ServerChoice* server, CallLimit* limit)
      : server_(server), limit_(limit) {}
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* get() {
    if (http_ == nullptr) http_ = cups_client::connect_to_server(*server_, limit_, CONNECT_MS);
    return http_;
  }
  void close() {
    if (http_ != nullptr) cups()->httpClose(http_);
    http_ = nullptr;
  }

 private:
  const cups_client::ServerChoice* server_;
  CallLimit* limit_;
  http_t* http_ = nullptr;
};

// What the key loop and the job's thread share.
struct JobShare {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<uint8_t> outbox;  // bytes for the job, in order
  bool document_given = false;  // bytes of the current document were handed over
  bool document_end = false;    // and all of them are in the outbox (until the thread takes it)
  bool completed = false;       // the current document's job has completed
  bool lost = false;
  uint8_t status = LPT_BUSY;  // as the thread last found it
  std::atomic<bool> quit{false};
  std::atomic<uint64_t> call_since_ms{0};  // a call to the server under way since, or 0
  // Grows with every piece of the document the server takes and at each look at a job that
  // the printer has taken and is printing without trouble.
  std::atomic<uint64_t> progress{0};
  // The job on the server while there is one that has not completed (0: none), and its queue:
  // at the end, what is still to be cancelled.
  int job_on_server = 0;
  std::string job_queue;
  // The whole document is on the server and its answer, which names the job, has not come:
  // a job may exist that nothing could cancel yet.
  bool awaiting_job = false;
  bool job_unnamed = false;  // that answer never came: a job may be left
  bool thread_ended = false;
};

// The program's last line when its job could not be cancelled before it ended.
void tell_job_not_cancelled(int job_id, const std::string& queue, bool asking_on) {
  std::string line = "The print job " + std::to_string(job_id) + " on " + queue +
                     " is not cancelled yet: the print server did not answer.";
  line += asking_on ? " It is cancelled if the server answers within two minutes.\n"
                    : " Cancel it with: cancel " + std::to_string(job_id) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The program's last line when the server took the whole document but never said which job it
// made of it.
void tell_job_unnamed(const std::string& queue) {
  const std::string line =
      "A print job on " + (queue.empty() ? std::string("the default printer") : queue) +
      " may be left: the print server did not answer. See it with: lpstat -o\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The thread that speaks to the server for the port.
class JobThread {
 public:
  JobThread(std::shared_ptr<JobShare> share, cups_client::ServerChoice server, std::string queue)
      : share_(std::move(share)), server_(std::move(server)), queue_(std::move(queue)) {}

  void run() {
    while (!share_->quit) {
      step();
    }
    stream_.close();  // a document half sent: the server drops it
    bool cancelled = true;
    if (job_id_ != 0) {
      std::atomic<bool> never{false};
      limit_.quit = &never;
      limit_.deadline_ms = real_ms() + CANCEL_AT_ONCE_MS;
      http_t* http = query_.get();
      cancelled = http != nullptr &&
                  cups()->cupsCancelJob2(http, destination_.c_str(), job_id_, 0) == IPP_STATUS_OK;
      query_.close();
      limit_.quit = &share_->quit;
    }
    const std::lock_guard<std::mutex> lock(share_->mutex);
    if (cancelled) share_->job_on_server = 0;
    share_->thread_ended = true;
    share_->wake.notify_all();
  }

 private:
  void note_job(int id) {
    job_id_ = id;
    ask_job_ms_ = ASK_JOB_FIRST_MS;
    const std::lock_guard<std::mutex> lock(share_->mutex);
    share_->job_on_server = id;
    share_->job_queue = destination_;
    share_->awaiting_job = false;
    share_->wake.notify_all();
  }

  // A call to the server: marked as under way, and limited.
  class Call {
   public:
    Call(JobThread& t, uint64_t within_ms) : t_(t) {
      t_.limit_.deadline_ms = within_ms == 0 ? 0 : real_ms() + within_ms;
      const uint64_t now = real_ms();
      t_.share_->call_since_ms = now == 0 ? 1 : now;
    }
    ~Call() { t_.share_->call_since_ms = 0; }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    JobThread& t_;
  };

  void publish(uint8_t status) {
    const std::lock_guard<std::mutex> lock(share_->mutex);
    share_->status = status;
  }

  void lose_document() {
    stream_.close();
    streaming_ = false;
    note_job(0);
    const std::lock_guard<std::mutex> lock(share_->mutex);
    share_->lost = true;
    share_->status = LPT_FAILED;
    share_->outbox.clear();
  }

  // Sleeps until there is something to do or `ms` have passed; true when bytes or the end of
  // the document are waiting.
  bool wait_for_work(uint64_t ms) {
    std::unique_lock<std::mutex> lock(share_->mutex);
    auto work = [&] {
      return share_->quit || (!share_->lost && (!share_->outbox.empty() || share_->document_end));
    };
    if (ms == 0) {
      share_->wake.wait(lock, work);
    } else {
      share_->wake.wait_for(lock, std::chrono::milliseconds(ms), work);
    }
    return work() && !share_->quit;
  }

  void step() {
    if (job_id_ != 0) {
      follow_job();
      return;
    }
    if (!wait_for_work(0)) return;
    if (!streaming_) {
      const uint8_t status = start_job();
      publish(status);
      if (status != LPT_READY) wait_quietly(ASK_QUEUE_EVERY_MS);
      return;
    }
    send_outbox();
  }

  void wait_quietly(uint64_t ms) {
    std::unique_lock<std::mutex> lock(share_->mutex);
    share_->wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return share_->quit.load(); });
  }

  // The job is only sent to a queue that would print it.
  uint8_t start_job() {
    if (cups() == nullptr) return SERVER_GONE;
    const uint8_t queue = queue_status();
    if (queue != LPT_READY) return queue;
    text_printed_ = false;
    text_kind_ = !text_only_                     ? TextKind::Unicode
                 : printer_encoding() == "CP437" ? TextKind::TextOnlyCp437
                                                 : TextKind::TextOnlyAscii;
    ipp_t* request = cups()->ippNewRequest(IPP_OP_PRINT_JOB);
    const std::string uri = "ipp://localhost/printers/" + destination_;
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         server_.user.c_str());
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, JOB_TITLE);
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                         as_text_ ? TEXT_FORMAT : CUPS_FORMAT_RAW);
    resource_ = "/printers/" + destination_;
    http_t* http = nullptr;
    http_status_t sent = HTTP_STATUS_ERROR;
    {
      const Call call(*this, REQUEST_WITHIN_MS);
      http = stream_.get();
      if (http != nullptr) {
        sent = cups()->cupsSendRequest(http, request, resource_.c_str(), CUPS_LENGTH_VARIABLE);
      }
    }
    cups()->ippDelete(request);
    if (sent != HTTP_STATUS_CONTINUE) {
      stream_.close();
      return SERVER_GONE;
    }
    streaming_ = true;
    return LPT_READY;
  }

  void send_outbox() {
    bool end = false;
    {
      const std::lock_guard<std::mutex> lock(share_->mutex);
      sending_.swap(share_->outbox);
      share_->outbox.clear();
      end = share_->document_end;
      share_->document_end = false;
      share_->wake.notify_all();
    }
    const char* bytes = reinterpret_cast<const char*>(sending_.data());
    std::size_t count = sending_.size();
    if (as_text_ && count > 0) {
      text_.clear();
      append_as_text(text_, sending_.data(), count, text_kind_);
      bytes = text_.data();
      count = text_.size();
      for (std::size_t i = 0; !text_printed_ && i < text_.size(); ++i) {
        text_printed_ = static_cast<unsigned char>(text_[i]) > ' ';
      }
    }
    if (count > 0) {
      const Call call(*this, 0);
      if (cups()->cupsWriteRequestData(stream_.get(), bytes, count) != HTTP_STATUS_CONTINUE) {
        lose_document();
        return;
      }
      ++share_->progress;
    }
    sending_.clear();
    if (end) finish_document();
  }

  // The server makes the job as soon as it has the whole document: its answer, which names
  // the job, is waited for however long the server takes (the port shows a server that does
  // not answer meanwhile), and for as long as any request is given once the program is ending:
  // a job it did not know of would print unasked.
  void finish_document() {
    {
      const std::lock_guard<std::mutex> lock(share_->mutex);
      share_->awaiting_job = true;
    }
    ipp_t* response = nullptr;
    {
      limit_.after_quit_ms = REQUEST_WITHIN_MS;
      limit_.quit_seen_ms = 0;
      const Call call(*this, 0);
      cups_client::wait_in_slices(stream_.get(), &limit_, RESPONSE_SLICE_S);
      response = cups()->cupsGetResponse(stream_.get(), resource_.c_str());
      limit_.after_quit_ms = 0;
    }
    stream_.close();
    streaming_ = false;
    if (response == nullptr) {
      {
        const std::lock_guard<std::mutex> lock(share_->mutex);
        share_->job_unnamed = true;
      }
      lose_document();
      return;
    }
    ipp_attribute_t* id = cups()->ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    const bool accepted =
        cups()->ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE && id != nullptr;
    note_job(accepted ? cups()->ippGetInteger(id, 0) : 0);
    cups()->ippDelete(response);
    if (!accepted) {
      lose_document();
      return;
    }
    publish(LPT_BUSY);
  }

  void follow_job() {
    const uint8_t status = job_status();
    if (job_id_ == 0) return;  // lost
    if (status == LPT_READY) {
      note_job(0);
      const std::lock_guard<std::mutex> lock(share_->mutex);
      share_->completed = true;
      share_->status = LPT_READY;
      return;
    }
    publish(status);
    if (status != LPT_BUSY) {
      wait_quietly(ASK_QUEUE_EVERY_MS);
      return;
    }
    wait_quietly(ask_job_ms_);
    ask_job_ms_ = std::min(ask_job_ms_ * 2, ASK_JOB_MOST_MS);
  }

  // One request on the query connection; nullptr (and the connection closed, to be made
  // afresh) when the server did not answer.
  ipp_t* ask(ipp_t* request) {
    const Call call(*this, REQUEST_WITHIN_MS);
    http_t* http = query_.get();
    if (http == nullptr) {
      cups()->ippDelete(request);
      return nullptr;
    }
    ipp_t* response = cups()->cupsDoRequest(http, request, "/");
    if (response == nullptr) query_.close();
    return response;
  }

  uint8_t queue_status() {
    if (destination_.empty()) {
      const char* name = nullptr;
      {
        const Call call(*this, REQUEST_WITHIN_MS);
        http_t* http = query_.get();
        if (http == nullptr) return SERVER_GONE;
        name = queue_.empty() ? cups()->cupsGetDefault2(http) : queue_.c_str();
      }
      if (name == nullptr) {
        return cups()->cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? SERVER_GONE
                                                                               : OFF_LINE;
      }
      destination_ = name;
    }
    ipp_t* request = cups()->ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::string uri = "ipp://localhost/printers/" + destination_;
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uri.c_str());
    static const char* const WANTED[] = {"printer-state", "printer-is-accepting-jobs",
                                         "printer-make-and-model", "printer-state-reasons"};
    cups()->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                          std::size(WANTED), nullptr, WANTED);
    ipp_t* response = ask(request);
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
      ipp_attribute_t* model =
          cups()->ippFindAttribute(response, "printer-make-and-model", IPP_TAG_TEXT);
      const char* name = model != nullptr ? cups()->ippGetString(model, 0, nullptr) : nullptr;
      as_text_ = name != nullptr && std::strcmp(name, RAW_QUEUE_MODEL) != 0;
      text_only_ = name != nullptr && std::strstr(name, TEXT_ONLY_MODEL) != nullptr;
      printer_troubled_ =
          troubled(cups()->ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD));
    }
    cups()->ippDelete(response);
    // Until a job is there, the default destination may change.
    if (status != LPT_READY && queue_.empty()) destination_.clear();
    return status;
  }

  // The printer reports something that holds printing up: any reason besides a warning and
  // the backend's waiting for the printer to finish what it was sent (connecting to the
  // device, the device not responding, an error).
  static bool troubled(ipp_attribute_t* reasons) {
    const int count = reasons != nullptr ? cups()->ippGetCount(reasons) : 0;
    for (int i = 0; i < count; ++i) {
      const std::string_view reason = cups()->ippGetString(reasons, i, nullptr);
      const bool fine = reason == "none" || reason == "cups-waiting-for-job-completed" ||
                        reason.ends_with("-warning");
      if (!fine) return true;
    }
    return false;
  }

  // The default character set in the queue's driver description, asked of the server.
  std::string printer_encoding() {
    const int fd = ::memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0) return {};
    const std::string resource = "/printers/" + destination_ + ".ppd";
    http_status_t got = HTTP_STATUS_ERROR;
    {
      const Call call(*this, REQUEST_WITHIN_MS);
      if (http_t* http = query_.get()) got = cups()->cupsGetFd(http, resource.c_str(), fd);
    }
    std::string ppd;
    if (got == HTTP_STATUS_OK && ::lseek(fd, 0, SEEK_SET) == 0) {
      char buf[16384];
      ssize_t n = 0;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) ppd.append(buf, static_cast<std::size_t>(n));
    } else {
      query_.close();
    }
    ::close(fd);
    return default_printer_encoding(ppd);
  }

  uint8_t job_status() {
    ipp_t* request = cups()->ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id_);
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    cups()->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         server_.user.c_str());
    static const char* const WANTED[] = {"job-state", "job-impressions-completed"};
    cups()->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                          std::size(WANTED), nullptr, WANTED);
    ipp_t* response = ask(request);
    if (response == nullptr) return SERVER_GONE;  // the job waits on the server
    ipp_attribute_t* attr = cups()->ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
    // A server that keeps no job history forgets a job once it has ended: one it took whole
    // and no longer knows has printed, unless it says otherwise.
    const bool forgotten = cups()->ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND;
    const int state = attr != nullptr ? cups()->ippGetInteger(attr, 0)
                      : forgotten     ? IPP_JSTATE_COMPLETED
                                      : IPP_JSTATE_ABORTED;
    // The backend counts the job's first impression once the printer takes it.
    ipp_attribute_t* impressions =
        cups()->ippFindAttribute(response, "job-impressions-completed", IPP_TAG_INTEGER);
    const bool taken = impressions != nullptr && cups()->ippGetInteger(impressions, 0) > 0;
    cups()->ippDelete(response);
    // A text-only printer's filter that could print nothing of the document still ends its job
    // as completed, with no page: a document with text in it that made no page has not printed.
    // (Other drivers need not count pages, and a server that forgot the job cannot tell.)
    if (state == IPP_JSTATE_COMPLETED && text_only_ && text_printed_ && impressions != nullptr &&
        !taken) {
      lose_document();
      return LPT_FAILED;
    }
    if (state == IPP_JSTATE_COMPLETED) return LPT_READY;
    if (state >= IPP_JSTATE_CANCELED) {
      lose_document();
      return LPT_FAILED;
    }
    // Waiting or printing: busy, unless the queue will not print it now.
    const std::string destination = destination_;
    const uint8_t queue = queue_status();
    destination_ = destination;
    if (queue == LPT_READY && state == IPP_JSTATE_PROCESSING && taken && !printer_troubled_) {
      ++share_->progress;
    }
    return queue == LPT_READY ? LPT_BUSY : queue;
  }

  std::shared_ptr<JobShare> share_;
  cups_client::ServerChoice server_;
  std::string queue_;        // empty: the default destination
  std::string destination_;  // the queue the job goes to
  std::string resource_;
  CallLimit limit_{&share_->quit, 0};
  Connection stream_{&server_, &limit_};  // carries the job
  Connection query_{&server_, &limit_};   // the queue's and the job's state, cancelling
  bool as_text_ = false;
  bool text_only_ = false;
  bool text_printed_ = false;  // the document sent as text holds more than blanks and line ends
  bool printer_troubled_ = false;
  TextKind text_kind_ = TextKind::Unicode;
  bool streaming_ = false;
  int job_id_ = 0;                          // the job, once the whole document is in it
  uint64_t ask_job_ms_ = ASK_JOB_FIRST_MS;  // the next wait before the job is asked again
  std::vector<uint8_t> sending_;
  std::string text_;
};

class SpoolerPrinter final : public PrinterPort {
 public:
  explicit SpoolerPrinter(std::string queue)
      : PrinterPort(PRINTER_BUFFER_BYTES),
        queue_(std::move(queue)),
        share_(std::make_shared<JobShare>()) {}

  ~SpoolerPrinter() override {
    if (!thread_.joinable()) return;
    int left = 0;
    std::string queue;
    bool ended = false;
    bool unnamed = false;
    {
      std::unique_lock<std::mutex> lock(share_->mutex);
      share_->quit = true;
      share_->wake.notify_all();
      // A document given up: its job must not print, nor wait in the queue.
      auto thread_ended = [&] { return share_->thread_ended; };
      ended = share_->wake.wait_for(lock, WORKER_ENDS_WITHIN, thread_ended);
      if (!ended && share_->awaiting_job) {
        // Only the server's answer names the job that it may have made.
        share_->wake.wait_for(lock, std::chrono::milliseconds(REQUEST_WITHIN_MS),
                              [&] { return share_->thread_ended || !share_->awaiting_job; });
        ended = share_->wake.wait_for(lock, WORKER_ENDS_WITHIN, thread_ended);
      }
      left = share_->job_on_server;
      queue = share_->job_queue;
      unnamed = share_->awaiting_job || share_->job_unnamed;
    }
    if (ended) {
      thread_.join();
    } else {
      thread_.detach();  // still in a call to a server that does not answer; it ends on its own
    }
    if (left != 0) {
      tell_job_not_cancelled(left, queue,
                             late_cancel_ != nullptr && late_cancel_->cancel(left, queue));
    }
    if (unnamed) tell_job_unnamed(queue_);
  }

  uint64_t progress() const override { return share_->progress; }

 protected:
  uint8_t deliver() override {
    start_thread();
    const std::lock_guard<std::mutex> lock(share_->mutex);
    if (share_->lost) return LPT_FAILED;
    const std::size_t room = OUTBOX_BYTES - std::min(OUTBOX_BYTES, share_->outbox.size());
    const std::size_t n = std::min(room, pending_count());
    if (n > 0) {
      share_->outbox.insert(share_->outbox.end(), pending(), pending() + n);
      share_->document_given = true;
      drop_delivered(n);
      share_->wake.notify_all();
      return LPT_READY;
    }
    // Asked with nothing to hand over (after a wait): ready again once there is room.
    if (pending_count() == 0 && room > 0) return LPT_READY;
    return waiting_status();
  }

  uint8_t end_job() override {
    const std::lock_guard<std::mutex> lock(share_->mutex);
    if (share_->lost) return LPT_FAILED;
    if (!share_->document_given) return LPT_READY;  // nothing was printed
    if (share_->completed) {
      share_->document_given = false;
      share_->completed = false;
      end_handed_ = false;
      return LPT_READY;
    }
    if (!end_handed_) {
      share_->document_end = true;
      end_handed_ = true;
      share_->wake.notify_all();
    }
    return waiting_status();
  }

 private:
  void start_thread() {
    if (thread_.joinable()) return;
    server_ = cups_client::server_choice();
    // Before the thread: no other thread of the port is inside the library at the fork.
    late_cancel_ = std::make_unique<cups_client::LateCancel>(server_);
    thread_ = std::thread([share = share_, server = server_, queue = queue_] {
      JobThread(share, server, queue).run();
    });
  }

  // Under the lock: why the port takes no bytes now.
  uint8_t waiting_status() const {
    const uint64_t since = share_->call_since_ms;
    if (since != 0 && real_ms() - since > NO_ANSWER_MS) return SERVER_GONE;
    return share_->status == LPT_READY ? LPT_BUSY : share_->status;
  }

  std::string queue_;
  cups_client::ServerChoice server_;
  std::shared_ptr<JobShare> share_;
  std::unique_ptr<cups_client::LateCancel> late_cancel_;
  std::thread thread_;
  bool end_handed_ = false;  // the current document's end went to the thread
};

}  // namespace

std::unique_ptr<PrinterPort> open_spooler_printer(const std::string& queue) {
  return std::make_unique<SpoolerPrinter>(queue);
}

// A thread of its own asks, and the caller does not wait for it: the name of the server is
// looked up before the connection's own limits apply, and a resolver that never answers would
// hold the program's start (and its signals) for as long as it takes. Loading the library and
// reading the server's settings are the thread's too.
void ask_spooler_default_destination(std::function<void(bool)> answered, uint64_t within_ms) {
  std::thread([answered = std::move(answered), within_ms] {
    const uint64_t deadline = real_ms() + within_ms;
    bool found = false;
    if (cups() != nullptr) {
      const cups_client::ServerChoice server = cups_client::server_choice();
      const std::atomic<bool> never{false};
      CallLimit limit{&never, deadline};
      http_t* http = cups_client::connect_to_server(server, &limit, DEFAULT_CONNECT_MS);
      if (http != nullptr) {
        found = cups()->cupsGetDefault2(http) != nullptr;
        cups()->httpClose(http);
      }
    }
    answered(found);
  }).detach();
}

}  // namespace plat
