// Writing a printer target's bytes: pieces that lie apart in memory (a stretch of a document's
// pages and the line feeds of the margin between them) go in one gathered write, and a run of
// bytes is one piece. Every write first asks the tests' fault seam, which may fail it or cut it
// short.
#pragma once

#include <sys/types.h>

#include <span>

#include "platform/printer/printer.h"

namespace plat {

// writev on a file, a FIFO or a device: the bytes taken from the front of the pieces, or -1
// with errno set.
ssize_t write_pieces(int fd, std::span<const BytePiece> pieces);
// sendmsg on a connected socket, never waiting and never raising SIGPIPE.
ssize_t send_pieces(int fd, std::span<const BytePiece> pieces);

}  // namespace plat
