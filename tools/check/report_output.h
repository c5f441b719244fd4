// The report's way out: a stream buffer that writes to a descriptor the
// tools' one way (write_all.h: a non-blocking output read slowly is waited
// for) and keeps the reason of the first failure (a full disk, a closed
// descriptor, a file-size limit, a reader that went away), so that a report
// that could not be written is never taken for one that was.
#pragma once

#include <array>
#include <streambuf>

namespace check {

class ReportBuffer : public std::streambuf {
 public:
  explicit ReportBuffer(int descriptor);
  ~ReportBuffer() override;
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;

  // 0 while every byte so far was written, else the errno value of the
  // first failure; from then on nothing more is written.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int descriptor_;
  int error_ = 0;
  std::array<char, 8192> buffer_;
};

}  // namespace check
