// Opening and closing a document.
#include "docprint/document.h"

namespace veldro {

bool Document::open(const std::string& dos_name) {
  close();
  file_ = plat::MappedDocument::open(dos_name);
  if (!file_) return false;
  rest_ = file_->bytes();
  return true;
}

void Document::close() {
  file_.reset();
  rest_ = {};
}

}  // namespace veldro
