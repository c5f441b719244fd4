/*
 * Collects output in a fixed buffer and drains it when it is full, on a flush and on destruction.
 * After the first failed write each drain discards its bytes and reports failure.
 */
#include "report_output.h"

#include <errno.h>
#include <unistd.h>

namespace check {

ReportBuffer::ReportBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

ReportBuffer::~ReportBuffer() { Drain(); }

ReportBuffer::int_type ReportBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // Called with end-of-file there is no character to store, and the result must differ from
  // end-of-file to mean success.
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ReportBuffer::sync() { return Drain() ? 0 : -1; }

bool ReportBuffer::Drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    ssize_t written = write(descriptor_, next, pptr() - next);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error_ = errno;
    } else if (written == 0) {
      error_ = EIO;
    } else {
      next += written;
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

}  // namespace check
