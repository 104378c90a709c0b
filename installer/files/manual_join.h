// Joining the manual's parts, in order and byte for byte, into one file in the current
// directory. Nothing is left under the joined name unless every part arrived whole.
//
// Only what may be read is joined: each part must be a plain file under its own name (never
// read through a link), the very file this run put there or one it has not touched (never an
// old part whose new one could not be installed), and never the file being written; each is
// read up to the size it had when the join began, and one that changes meanwhile stops the
// join. The joined file can so never grow past the parts' sizes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "installer/files/placed_files.h"

enum class JoinStatus {
  Ok,
  Missing,       // the part is not there
  NotPlain,      // the part is a link, a folder or a device
  Old,           // this run could not install the part: what bears its name is an old one
  NotInstalled,  // the part is another file than the one this run installed under its name
  IsOutput,      // the part is the file being written
  Changed,       // the part changed while the join read it
  ReadFailed,    // the part could not be read
  WriteFailed,   // the joined file could not be written (no part to blame)
};

struct JoinResult {
  JoinStatus status = JoinStatus::Ok;
  std::string part;  // the part the status speaks of ("MAN02.DOC"), empty for none
};

// Called before each block is read; it may end the run by throwing, and then nothing is left
// under the staging name.
using JoinStep = std::function<void()>;

// Appends the parts MAN01.DOC to MAN11.DOC into name; placed tells what this run installed.
[[nodiscard]] JoinResult join_manual_parts(std::string_view name, const PlacedFiles& placed,
                                           const JoinStep& step = {});
