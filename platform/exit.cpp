// The one way out of a program, and the main that sets up the platform around a program body.
#include "platform/exit.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/clock.h"
#include "platform/pc/face.h"
#include "platform/pc/screen.h"

namespace plat {

namespace {

// The name a program gives itself in its error lines: "INSTALL" for .../install.
std::string program_label(const char* argv0) {
  std::string stem = std::filesystem::path(argv0 ? argv0 : "").stem().string();
  return stem.empty() ? std::string("PROGRAM") : dos::upper(stem);
}

std::filesystem::path own_host_file(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return exe;
  return std::filesystem::absolute(argv0 ? argv0 : "", ec);
}

const char* env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Puts the terminal back and drops the face, once, whichever way the program leaves.
class ActiveFace {
 public:
  void take(std::unique_ptr<Face> face) {
    previous_ = &plat::face();
    face_ = std::move(face);
    install_face(face_.get());
  }
  void restore() {
    if (!face_) return;
    install_face(previous_);
    std::unique_ptr<Face> face = std::move(face_);
    face->restore();
  }
  ~ActiveFace() {
    try {
      restore();
    } catch (...) {
    }
  }

 private:
  std::unique_ptr<Face> face_;
  Face* previous_ = nullptr;
};

}  // namespace

void exit_program(int code) {
  throw ProgramExit{code};
}

int run_program(int argc, char** argv, const FaceFactory& make_face, const ProgramBody& body) {
  const std::string label = program_label(argc > 0 ? argv[0] : nullptr);
  ActiveFace active;
  try {
    set_pace_percent(parse_pace(env_or_empty("QUREL_PACE")));
    set_video_mode(video_mode_from_setting(env_or_empty("QUREL_VIDEO")));
    dos::configure_drives_from_environment(own_host_file(argc > 0 ? argv[0] : nullptr));
    if (make_face) active.take(make_face());

    std::vector<std::string> args;
    args.push_back(dos::program_path());
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const int code = body(args);
    active.restore();
    return code & 0xFF;
  } catch (const ProgramExit& e) {
    active.restore();
    if (e.signal != 0) {
      // Ended by a signal: end the same way, so the parent sees how, once the terminal is back.
      std::signal(e.signal, SIG_DFL);
      sigset_t only;
      sigemptyset(&only);
      sigaddset(&only, e.signal);
      sigprocmask(SIG_UNBLOCK, &only, nullptr);
      std::raise(e.signal);
    }
    return e.code & 0xFF;
  } catch (const std::exception& e) {
    active.restore();
    std::cerr << label << ": " << e.what() << std::endl;
    return 1;
  } catch (...) {
    active.restore();
    std::cerr << label << ": unexpected error" << std::endl;
    return 1;
  }
}

}  // namespace plat
