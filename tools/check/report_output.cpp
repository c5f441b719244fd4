/*
 * Collects report characters in a fixed buffer and hands them to the descriptor when it fills, on
 * a flush and at destruction.
 */
#include "report_output.h"

#include "write_all.h"

namespace check {

ReportBuffer::ReportBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

ReportBuffer::~ReportBuffer() { Drain(); }

ReportBuffer::int_type ReportBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    return traits_type::not_eof(c);
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ReportBuffer::sync() { return Drain() ? 0 : -1; }

bool ReportBuffer::Drain() {
  if (error_ == 0) {
    error_ = tools::WriteAll(descriptor_, pbase(),
                             static_cast<std::size_t>(pptr() - pbase()));
  }
  // The buffer is emptied after a failure too, so later output is dropped and overflow always has
  // room.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

}  // namespace check
