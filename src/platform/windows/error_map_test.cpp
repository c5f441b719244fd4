/*
 * Checks DosErrorFromWindows against a table, one parameterised test for each row, so that a wrong
 * mapping fails under its own label.
 */
#include "platform/windows/error_map.h"

#include <gtest/gtest.h>

namespace {

struct Mapping {
  // Becomes part of the test's name, so it must be unique in the table and hold only characters
  // googletest allows there: no blanks or hyphens.
  const char* Label;
  DWORD Windows;
  ErrorNumber Dos;
};

// Windows' codes that mean what DOS's meant keep their numbers; the device
// failures are DOS's critical errors plus 150; the rest a general failure.
const Mapping Mappings[] = {
    {"FileNotFound", ERROR_FILE_NOT_FOUND, 2},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, 3},
    {"InvalidName", ERROR_INVALID_NAME, 3},
    {"NameTooLong", ERROR_FILENAME_EXCED_RANGE, 3},
    {"NotADirectory", ERROR_DIRECTORY, 3},
    {"NoSuchDrive", ERROR_INVALID_DRIVE, 3},
    {"TooManyOpenFiles", ERROR_TOO_MANY_OPEN_FILES, 4},
    {"AccessDenied", ERROR_ACCESS_DENIED, 5},
    {"HeldByAnotherProgram", ERROR_SHARING_VIOLATION, 5},
    {"LockedRange", ERROR_LOCK_VIOLATION, 5},
    {"InvalidHandle", ERROR_INVALID_HANDLE, 6},
    {"NotEnoughMemory", ERROR_NOT_ENOUGH_MEMORY, 8},
    {"OutOfMemory", ERROR_OUTOFMEMORY, 8},
    {"WriteProtected", ERROR_WRITE_PROTECT, 150},
    {"DriveNotReady", ERROR_NOT_READY, 152},
    {"CrcError", ERROR_CRC, 154},
    {"SectorNotFound", ERROR_SECTOR_NOT_FOUND, 158},
    {"ReadFault", ERROR_READ_FAULT, 161},
    {"GeneralFailure", ERROR_GEN_FAILURE, 162},
    {"DeviceIoError", ERROR_IO_DEVICE, 162},
    {"NetworkGone", ERROR_NETNAME_DELETED, 162},
};

class ErrorMapTest : public testing::TestWithParam<Mapping> {};

// The table holds both ends of the device range, 19 giving 150 and 31 giving 162.
// ERROR_NETNAME_DELETED (64) and ERROR_IO_DEVICE (1117) lie beyond it and reach 162 by the
// fallback instead.
TEST_P(ErrorMapTest, GivesTheDosNumber) {
  EXPECT_EQ(windows::DosErrorFromWindows(GetParam().Windows), GetParam().Dos);
}

INSTANTIATE_TEST_SUITE_P(Codes, ErrorMapTest, testing::ValuesIn(Mappings),
                         [](const testing::TestParamInfo<Mapping>& info) {
                           return std::string(info.param.Label);
                         });

}  // namespace
