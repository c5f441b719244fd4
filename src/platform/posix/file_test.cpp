/*
 * Exercises opening, probing, reading and closing on real files, directories, links and FIFOs. A
 * test makes its entry in the fixture's scratch directory, passes the path to the platform
 * services and compares the error number, byte count or text that comes back. The descriptor tests
 * rely on open giving the lowest free number, so no other thread may open or close files while
 * they run.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/probe.h"
#include "scratch_directory.h"

namespace {

class FileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const {
    return scratch_.Path(name);
  }

  // The scratch directory takes the content first and the name second; both are strings, so a swap
  // would still compile.
  std::string WriteFile(const std::string& name, const std::string& content) {
    return scratch_.Write(content, name);
  }

  testing_support::ScratchDirectory scratch_{"posix_file_test"};
};

struct OpenCase {
  const char* name;
  std::string path;
  ErrorNumber expected;
};

TEST_F(FileTest, OpenFailuresGiveDosNumbers) {
  WriteFile("plain", "x");
  // The link names itself, so resolving it never ends and open gives up with ELOOP.
  ASSERT_EQ(symlink(Path("loop").c_str(), Path("loop").c_str()), 0);
  const OpenCase table[] = {
      {"empty name", "", 2},
      {"missing file", Path("missing.ra"), 2},
      // Linux gives ENOENT for a missing directory too, where DOS says 3.
      {"missing directory", Path("none/missing.ra"), 2},
      {"through a file", Path("plain/missing.ra"), 3},
      {"symbolic link loop", Path("loop"), 3},
      {"name too long", Path(std::string(300, 'n')), 3},
      {"directory", scratch_.Directory().string(), 5},
      {"directory with slash", scratch_.Directory().string() + "/", 5},
  };
  for (const OpenCase& entry : table) {
    FileHandle handle = -1;
    EXPECT_EQ(PlatformOpenFile(entry.path.c_str(), &handle), entry.expected)
        << entry.name;
    EXPECT_EQ(PlatformOpenProbe(entry.path.c_str(), &handle), entry.expected)
        << entry.name << " (probe)";
  }
}

TEST_F(FileTest, UnreadableFileIsAccessDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = WriteFile("secret", "x");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  FileHandle handle;
  EXPECT_EQ(PlatformOpenFile(path.c_str(), &handle), 5);
}

// A refused directory leaves no descriptor behind.
TEST_F(FileTest, RefusedDirectoryIsClosed) {
  // With 3 free, both opens give 3; a directory left open would hold 3 and push the second to 4.
  int before = open("/dev/null", O_RDONLY);
  close(before);
  FileHandle handle;
  ASSERT_EQ(PlatformOpenFile(scratch_.Directory().c_str(), &handle), 5);
  int after = open("/dev/null", O_RDONLY);
  close(after);
  EXPECT_EQ(after, before);
}

// The 512-byte buffer leaves room for the whole file, so the limit seen is the service's own: 300
// bytes need at least three reads, and a count of 0 ends the loop.
TEST_F(FileTest, ReadsInPiecesOfAtMost128Bytes) {
  std::string content(300, 'a');
  content[0] = 'T';
  content[299] = '\n';
  std::string path = WriteFile("long.ra", content);
  FileHandle handle;
  ASSERT_EQ(PlatformOpenFile(path.c_str(), &handle), 0);
  std::string read;
  uint8_t buffer[512];
  uint16_t count = 0;
  do {
    ASSERT_EQ(PlatformReadFile(handle, buffer, sizeof buffer, &count), 0);
    EXPECT_LE(count, 128);
    read.append(reinterpret_cast<char*>(buffer), count);
  } while (count > 0);
  EXPECT_EQ(read, content);
  EXPECT_EQ(PlatformCloseFile(handle), 0);
}

TEST_F(FileTest, EmptyFileEndsAtOnce) {
  std::string path = WriteFile("empty.ra", "");
  FileHandle handle;
  ASSERT_EQ(PlatformOpenFile(path.c_str(), &handle), 0);
  uint8_t buffer[128];
  // Starting from 99 shows that the service itself stores the 0.
  uint16_t count = 99;
  EXPECT_EQ(PlatformReadFile(handle, buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PlatformCloseFile(handle), 0);
}

TEST_F(FileTest, InvalidHandleIsError6) {
  int descriptor = open("/dev/null", O_RDONLY);
  close(descriptor);  // Now surely not open.
  uint8_t buffer[128];
  uint16_t count = 99;
  EXPECT_EQ(PlatformReadFile(descriptor, buffer, sizeof buffer, &count), 6);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(PlatformCloseFile(descriptor), 6);
}

// The probe opens a FIFO without a writer at once; a plain open would wait.
TEST_F(FileTest, ProbeOfFifoDoesNotBlock) {
  std::string path = Path("stop");
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  FileHandle handle;
  ASSERT_EQ(PlatformOpenProbe(path.c_str(), &handle), 0);
  EXPECT_EQ(PlatformCloseFile(handle), 0);
}

// SIGUSR1 must have a handler: its default action ends the process, and an ignored signal would
// not interrupt the read.
void IgnoreSignal(int) {}

// A signal that interrupts a waiting read must not become an error.
TEST_F(FileTest, InterruptedReadIsCompleted) {
  std::string path = Path("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  struct sigaction action = {};
  action.sa_handler = IgnoreSignal;  // No SA_RESTART: read gets EINTR.
  struct sigaction previous;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  // The signal is aimed at this thread, since one sent to the whole process could be taken by the
  // writer instead.
  pthread_t reader = pthread_self();
  std::thread writer([&] {
    // Opening a FIFO blocks until the other end is opened, so this must run in a second thread;
    // the two opens release each other.
    int descriptor = open(path.c_str(), O_WRONLY);
    usleep(50000);  // Let the reader block in read.
    pthread_kill(reader, SIGUSR1);
    usleep(50000);
    EXPECT_EQ(write(descriptor, "TONE", 4), 4);
    close(descriptor);
  });
  FileHandle handle;
  ASSERT_EQ(PlatformOpenFile(path.c_str(), &handle), 0);
  uint8_t buffer[128];
  uint16_t count = 0;
  EXPECT_EQ(PlatformReadFile(handle, buffer, sizeof buffer, &count), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "TONE");
  // After the join the signal has been sent, so the old action can be put back without SIGUSR1
  // meeting it.
  writer.join();
  PlatformCloseFile(handle);
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
