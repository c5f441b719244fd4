/*
 * Checks the errno mapping twice: exact numbers for listed errors, then a sweep for the one
 * property that every result must have.
 */
#include "platform/posix/errno_map.h"

#include <errno.h>
#include <gtest/gtest.h>

namespace {

struct Mapping {
  int error;
  ErrorNumber expected;
};

TEST(DosErrorFromErrno, MapsEachKnownError) {
  // The device errors are offset by DeviceErrorBase: 152 is its code 2, 162 its code 12.
  const Mapping table[] = {
      {ENOENT, 2},  {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},
      {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},       {EPERM, 5},
      {EISDIR, 5},  {EROFS, 5},    {EBADF, 6},        {ENOMEM, 8},
      {ENXIO, 152}, {ENODEV, 152}, {ENOMEDIUM, 152},  {EIO, 162},
  };
  for (const Mapping& mapping : table) {
    EXPECT_EQ(posix::DosErrorFromErrno(mapping.error), mapping.expected)
        << "errno " << mapping.error;
  }
}

// The low 8 bits become the exit status, where 0 would read as success.
TEST(DosErrorFromErrno, NeverGivesZeroLowBits) {
  // The range includes 0 and unlisted values, which take the default case.
  for (int error = 0; error < 4096; ++error) {
    EXPECT_NE(posix::DosErrorFromErrno(error) & 0xFF, 0) << "errno " << error;
  }
}

}  // namespace
