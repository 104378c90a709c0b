#include "testing/folder_cuts.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace folder_cuts {

namespace fs = std::filesystem;
using plat::dos::HostIo;
using plat::dos::HostIoEvent;

namespace {

bool is_name_change(HostIo op) {
  return op == HostIo::Named || op == HostIo::Renamed || op == HostIo::Removed;
}

// The folder whose flush brings a name change to the disk.
std::string folder_of(const HostIoEvent& e) {
  return fs::path(e.op == HostIo::Renamed ? e.to : e.path).parent_path().string();
}

// A file as the model tells it: inode numbers come back for files made after others went (a
// name that a cut kept may still reach the file that went), so each file made is a new one.
struct File {
  uint64_t id = 0;
  uint64_t inode = 0;
};
using Names = std::map<std::string, File>;

// The files made so far under the inode numbers they hold now.
struct Files {
  std::map<uint64_t, uint64_t> ids;  // by inode number
  uint64_t next = uint64_t{1} << 62;
  File of(uint64_t inode) {
    auto at = ids.find(inode);
    return {at == ids.end() ? inode : at->second, inode};
  }
};

// A name change, with the file it names as it stood when the change was made.
struct Change {
  HostIoEvent event;
  File file;
};

void apply(Names& names, const Change& c) {
  const HostIoEvent& e = c.event;
  switch (e.op) {
    case HostIo::Named:
      names[e.path] = c.file;
      break;
    case HostIo::Renamed:
      names.erase(e.path);
      names[e.to] = c.file;
      break;
    case HostIo::Removed:
      names.erase(e.path);
      break;
    default:
      break;
  }
}

// What a cut right now keeps of a file is whole only if nothing was written since its sync.
State with_bytes(const Names& names, const std::set<uint64_t>& dirty) {
  State state;
  for (const auto& [path, file] : names) state[path] = {file.inode, dirty.count(file.id) == 0};
  return state;
}

}  // namespace

State folder_state(const std::string& folder) {
  State state;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) == 0) {
      state[e.path().string()] = {static_cast<uint64_t>(st.st_ino), true};
    }
  }
  return state;
}

void cut_states(const State& start, const std::vector<HostIoEvent>& events,
                const std::function<void(const State&)>& visit) {
  Files files;
  Names durable;
  for (const auto& [path, entry] : start) durable[path] = {entry.inode, entry.inode};
  std::vector<Change> pending;  // name changes since their folders' flushes, in order
  std::set<uint64_t> dirty;     // files written since their last sync
  for (const HostIoEvent& e : events) {
    if (e.op == HostIo::Made) files.ids[e.inode] = files.next++;
    if (e.op == HostIo::Written) dirty.insert(files.of(e.inode).id);
    if (e.op == HostIo::Synced) dirty.erase(files.of(e.inode).id);
    if (is_name_change(e.op)) pending.push_back({e, files.of(e.inode)});
    if (e.op == HostIo::FolderSynced) {
      std::vector<Change> left;
      for (const Change& p : pending) {
        if (folder_of(p.event) == fs::path(e.path).string()) {
          apply(durable, p);
        } else {
          left.push_back(p);
        }
      }
      pending = std::move(left);
    }
    Names names = durable;
    visit(with_bytes(names, dirty));
    for (const Change& p : pending) {
      apply(names, p);
      visit(with_bytes(names, dirty));
    }
  }
}

std::string to_line(const HostIoEvent& e) {
  std::ostringstream out;
  out << static_cast<int>(e.op) << ' ' << e.inode << '\t' << e.path << '\t' << e.to << '\n';
  return out.str();
}

std::vector<HostIoEvent> from_lines(const std::string& text) {
  std::vector<HostIoEvent> events;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int op = 0;
    HostIoEvent e;
    fields >> op >> e.inode;
    fields.ignore(1);
    std::getline(fields, e.path, '\t');
    std::getline(fields, e.to);
    e.op = static_cast<HostIo>(op);
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace folder_cuts
