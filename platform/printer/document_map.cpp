// Mapping a document, or reading it whole where it cannot be mapped.
#include "platform/printer/document_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_drives.h"

namespace plat {

// Turns the DOS name into a host file and points data_ and size_ at either a private read-only
// mapping or copy_, so that bytes() serves both alike. An empty file still gives a document;
// nullptr means the name did not resolve, or the file did not open or is not a regular one.
std::unique_ptr<MappedDocument> MappedDocument::open(std::string_view dos_name) {
  const auto host = dos::resolve_existing(dos_name);
  if (!host) return nullptr;
  const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<MappedDocument> doc(new MappedDocument);
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap rejects a length of zero, so an empty file keeps the null data_ and zero size_.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      ::madvise(p, size, MADV_SEQUENTIAL);
      doc->data_ = static_cast<const uint8_t*>(p);
      doc->size_ = size;
      doc->mapped_ = true;
    } else {
      doc->copy_.resize(size);
      std::size_t done = 0;
      // One read may return less than asked: if 4096 of 10000 bytes arrive, the next asks for
      // 5904.
      while (done < size) {
        const ssize_t n = ::read(fd, doc->copy_.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a read error ends the document there
        done += static_cast<std::size_t>(n);
      }
      doc->copy_.resize(done);
      doc->data_ = doc->copy_.data();
      doc->size_ = done;
    }
  }
  ::close(fd);
  return doc;
}

MappedDocument::~MappedDocument() {
  // Bytes in copy_ are freed by the vector itself.
  if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace plat
