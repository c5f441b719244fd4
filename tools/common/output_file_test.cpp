/*
 * Drives the output files on Linux against real files, links, pipes, FIFOs and sockets in a
 * scratch folder. Two tests check helpers alone: the temporary name's pattern and the refusal of
 * an output that is an input. The others go through WriteWholeOutput, or call Open, Write and
 * Commit, CommitIfUnchanged or Discard themselves when something must happen between those steps.
 * They then compare the contents with the text written, and several compare the folder's listing
 * too, so that a temporary file left behind fails them.
 */
#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_directory.h"

namespace {

// The suffix ".part-XXXXXX" takes 12 bytes and the limit counts the last component alone, not the
// folder. Of 255 bytes 243 remain for the name, so 243 letters stay whole and 244 lose one. With a
// limit of 21, 9 bytes remain: eight letters and half of the two-byte character, which is
// therefore dropped whole. With 22 it just fits.
TEST(TemporaryPattern, StaysWithinTheLongestNameAFolderTakes) {
  const std::string e = "\xC3\xA9";  // a two-byte character
  struct Case {
    std::string path;
    std::size_t nameMax;
    std::string pattern;
  };
  const std::vector<Case> cases = {
      {"out.wav", 255, "out.wav.part-XXXXXX"},
      {"a/b/out.wav", 255, "a/b/out.wav.part-XXXXXX"},
      {"/out.wav", 255, "/out.wav.part-XXXXXX"},
      {"a/" + std::string(243, 'n'), 255,
       "a/" + std::string(243, 'n') + ".part-XXXXXX"},
      {"a/" + std::string(244, 'n'), 255,
       "a/" + std::string(243, 'n') + ".part-XXXXXX"},
      {std::string(255, 'n'), 255, std::string(243, 'n') + ".part-XXXXXX"},
      // Cut before a character, not inside it.
      {std::string(8, 'n') + e + "x", 21, std::string(8, 'n') + ".part-XXXXXX"},
      {std::string(8, 'n') + e, 22, std::string(8, 'n') + e + ".part-XXXXXX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools::TemporaryPattern(c.path, c.nameMax), c.pattern)
        << c.path.size() << " bytes, at most " << c.nameMax;
  }
}

TEST(OutputIsNoInput, TheSameFileByAnyNameIsRefused) {
  testing_support::ScratchDirectory scratch("tonescript-output");
  const std::string script = scratch.Write("TONE 440 1\r\n", "s.ra");
  // The same bytes as the script under another inode: it must be accepted, which shows that the
  // files are compared by identity and not by contents.
  scratch.Write("TONE 440 1\r\n", "other.ra");
  ASSERT_EQ(link(script.c_str(), scratch.Path("hard.ra").c_str()), 0);
  ASSERT_EQ(symlink("s.ra", scratch.Path("soft.ra").c_str()), 0);
  struct Case {
    std::string output;
    bool refused;
  };
  // Kept open until the loop is over, since /dev/fd/N leads to the script only as long as N is
  // open.
  const int scriptDescriptor = open(script.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(scriptDescriptor, 0);
  const std::string byDescriptor =
      "/dev/fd/" + std::to_string(scriptDescriptor);
  const std::vector<Case> cases = {
      {script, true},
      {byDescriptor, true},
      {"/dev/null", false},
      {scratch.Path("./s.ra"), true},
      {scratch.Path("hard.ra"), true},
      {scratch.Path("soft.ra"), true},
      {scratch.Path("other.ra"), false},
      {scratch.Path("new.wav"), false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(!tools::OutputIsNoInput(c.output, {script}, &error, "script"),
              c.refused)
        << c.output;
    // The kind passed in, "script", must come back in the message's "is the script".
    if (c.refused) {
      EXPECT_NE(error.find("is the script"), std::string::npos) << error;
    }
  }
  close(scriptDescriptor);
}

// Reads up to the end of file, which on a FIFO means waiting for a writer to open it and then to
// close it. A file that cannot be opened gives an empty string, the same as an empty file.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A fixture is built anew for each test, so the listings compared below hold only what that test
// has made.
class OutputFileTest : public testing::Test {
 protected:
  // A reader gone from a pipe fails the write instead of ending the test.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  testing_support::ScratchDirectory scratch_{"tonescript-output"};
};

TEST_F(OutputFileTest, EachKindOfNameLeadsWhereItShould) {
  scratch_.Write("old", "real.txt");
  ASSERT_EQ(symlink("real.txt", scratch_.Path("link").c_str()), 0);
  ASSERT_EQ(symlink("missing.txt", scratch_.Path("dangling").c_str()), 0);
  ASSERT_EQ(mkdir(scratch_.Path("folder").c_str(), 0755), 0);
  struct Case {
    const char* label;
    std::string output;
    std::string written;  // the file that holds the text afterwards
    // The whole folder afterwards, sorted. The cases run in order in one folder, so names add up:
    // "new.txt" of the first case stays in the later lists, and "missing.txt" appears only once
    // the dangling link has been written through.
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"a new name",
       "new.txt",
       "new.txt",
       {"dangling", "folder", "link", "new.txt", "real.txt"}},
      {"a regular file",
       "real.txt",
       "real.txt",
       {"dangling", "folder", "link", "new.txt", "real.txt"}},
      {"a symbolic link",
       "link",
       "real.txt",
       {"dangling", "folder", "link", "new.txt", "real.txt"}},
      {"a dangling link",
       "dangling",
       "missing.txt",
       {"dangling", "folder", "link", "missing.txt", "new.txt", "real.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string message;
    // The label is also the text written, so that what an earlier case left in real.txt cannot
    // pass for the result of a later one.
    EXPECT_EQ(
        tools::WriteWholeOutput(scratch_.Path(c.output), c.label, {}, &message),
        tools::WriteResult::Written)
        << message;
    EXPECT_EQ(Contents(scratch_.Path(c.written)), c.label);
    std::vector<std::string> names = scratch_.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
  // lstat does not follow the link, so this sees whether the link itself survived: the file it
  // leads to was to be replaced, not the link.
  struct stat link;
  ASSERT_EQ(lstat(scratch_.Path("link").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  // Made only now, as it would otherwise show up in the listings above. It leads to itself, so
  // following it runs into the limit on links and gives the text of ELOOP.
  ASSERT_EQ(symlink("loop", scratch_.Path("loop").c_str()), 0);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"folder", "it is a folder"},
      {"loop", "Too many levels of symbolic links"},
  };
  for (const auto& [name, reason] : refused) {
    std::string message;
    EXPECT_EQ(tools::WriteWholeOutput(scratch_.Path(name), "x", {}, &message),
              tools::WriteResult::Failed);
    EXPECT_NE(message.find(reason), std::string::npos) << message;
  }
}

TEST_F(OutputFileTest, ADescriptorNameIsWrittenInPlace) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string message;
  // Seven bytes fit in the pipe's buffer, so the write ends before anything is read. The commit
  // must leave the caller's descriptor open: the next write has to fail for want of a reader, not
  // because the descriptor is closed.
  EXPECT_EQ(tools::WriteWholeOutput("/dev/fd/" + std::to_string(ends[1]),
                                    "through", {}, &message),
            tools::WriteResult::Written)
      << message;
  char got[16] = {};
  EXPECT_EQ(read(ends[0], got, sizeof got), 7);
  EXPECT_STREQ(got, "through");
  // Written to a pipe nobody reads any more: a failure, said.
  close(ends[0]);
  EXPECT_EQ(tools::WriteWholeOutput("/dev/fd/" + std::to_string(ends[1]), "x",
                                    {}, &message),
            tools::WriteResult::Failed);
  EXPECT_NE(message.find("Broken pipe"), std::string::npos) << message;
  close(ends[1]);
  EXPECT_EQ(tools::WriteWholeOutput("/dev/fd/" + std::to_string(ends[1]), "x",
                                    {}, &message),
            tools::WriteResult::Failed);
  EXPECT_NE(message.find("is closed"), std::string::npos) << message;
}

TEST_F(OutputFileTest, AFifoIsWrittenInPlace) {
  const std::string fifo = scratch_.Path("out.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // The reader needs a thread of its own, since opening a FIFO blocks until its other end is
  // opened too. `got` is looked at only after the join.
  std::thread reader([&] { got = Contents(fifo); });
  std::string message;
  EXPECT_EQ(tools::WriteWholeOutput(fifo, "to the reader", {}, &message),
            tools::WriteResult::Written)
      << message;
  reader.join();
  EXPECT_EQ(got, "to the reader");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.fifo"});
}

TEST_F(OutputFileTest, ASocketIsWrittenThroughAConnection) {
  const std::string path = scratch_.Path("out.socket");
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening before the write starts lets the connection queue up even if the thread has not
  // reached accept yet.
  ASSERT_EQ(listen(listener, 1), 0);
  std::string got;
  std::thread reader([&] {
    const int connection = accept(listener, nullptr, nullptr);
    char buffer[64];
    ssize_t count;
    // Ends when the writer closes its side, so a commit that kept the connection open would leave
    // the join below waiting.
    while ((count = read(connection, buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(count));
    }
    close(connection);
  });
  std::string message;
  EXPECT_EQ(tools::WriteWholeOutput(path, "to the socket", {}, &message),
            tools::WriteResult::Written)
      << message;
  reader.join();
  close(listener);
  EXPECT_EQ(got, "to the socket");
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsModeAndAttributes) {
  const std::string path = scratch_.Write("old", "kept.txt");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Not every file system takes user attributes; where this fails, only the mode is checked.
  const bool attributes =
      setxattr(path.c_str(), "user.origin", "here", 4, 0) == 0;
  std::string message;
  ASSERT_EQ(tools::WriteWholeOutput(path, "new", {}, &message),
            tools::WriteResult::Written)
      << message;
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (attributes) {
    // The attribute is stored as four bytes with no terminator; the zeroed buffer supplies it for
    // the string comparison.
    char value[8] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "here");
  }
}

TEST_F(OutputFileTest, ARewriteTakesTheNameOnlyWhileTheFileIsUnchanged) {
  const std::string path = scratch_.Write("read", "script.ra");
  struct stat read;
  ASSERT_EQ(stat(path.c_str(), &read), 0);
  // The changed round comes first and leaves "read and appended" in place, which the second round
  // then replaces.
  for (bool changed : {true, false}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    tools::OutputFile output;
    std::string message;
    ASSERT_TRUE(output.Open(path, &message)) << message;
    ASSERT_TRUE(output.Write("rewritten", 9, &message)) << message;
    // The stream is a temporary, closed at the end of the statement, so the appended text is in
    // the file before the commit compares stamps.
    if (changed) std::ofstream(path, std::ios::app) << " and appended";
    EXPECT_EQ(
        output.CommitIfUnchanged(tools::StampOf(read), &message),
        changed ? tools::CommitResult::Changed : tools::CommitResult::Committed)
        << message;
    EXPECT_EQ(Contents(path), changed ? "read and appended" : "rewritten");
    EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"script.ra"});
    // Takes the stamp afresh: against the one from before the append, the second round would count
    // as changed as well.
    ASSERT_EQ(stat(path.c_str(), &read), 0);
  }
}

TEST_F(OutputFileTest, DiscardLeavesTheOldFileAndNothingElse) {
  const std::string path = scratch_.Write("old", "out.txt");
  tools::OutputFile output;
  std::string message;
  ASSERT_TRUE(output.Open(path, &message)) << message;
  ASSERT_TRUE(output.Write("half", 4, &message));
  // The old file and the temporary one, which holds the half-written text until a commit.
  EXPECT_EQ(scratch_.Names().size(), 2u);
  output.Discard();
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.txt"});
}

TEST_F(OutputFileTest, ANewFileGetsTheModeTheUmaskGives) {
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const std::string path = scratch_.Path("new.txt");
    // The file of the previous round has to go, or its mode would be kept instead of the umask's
    // being applied.
    unlink(path.c_str());
    const mode_t before = umask(mask);
    std::string message;
    const tools::WriteResult result =
        tools::WriteWholeOutput(path, "new", {}, &message);
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(before);
    ASSERT_EQ(result, tools::WriteResult::Written) << message;
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // For example, 0666 under a mask of 022 gives 0644, and under 077 gives 0600.
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
  }
}

// Another program puts a folder where the file goes once it is opened: the
// rename fails, and the temporary file goes with it.
TEST_F(OutputFileTest, AFailedRenameLeavesNoTemporaryFile) {
  const std::string path = scratch_.Path("out.txt");
  tools::OutputFile output;
  std::string message;
  ASSERT_TRUE(output.Open(path, &message)) << message;
  ASSERT_TRUE(output.Write("new", 3, &message)) << message;
  // Only after Open, which would have refused a folder already there.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  scratch_.Write("kept", "out.txt/inside");
  EXPECT_EQ(output.Commit(&message), tools::CommitResult::Failed);
  EXPECT_EQ(message, "cannot write " + path + ": Is a directory");
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(Contents(scratch_.Path("out.txt/inside")), "kept");
}

// As root, since a link of another user is made with lchown.
TEST_F(OutputFileTest, ALinkOfAnotherUserInAStickySharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  constexpr uid_t Nobody = 65534;
  const uid_t me = geteuid();
  const std::string mine = scratch_.Write("mine", "mine.txt");
  const std::string shared = scratch_.Path("shared");
  const std::string link = shared + "/out.txt";
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  struct Case {
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  // The link is refused only when the folder has both the sticky bit (01000) and write for others
  // (0002), and the link's owner is neither the folder's nor the caller. Each later row changes
  // one of these: 00777 lacks the first bit, 01775 the second.
  const std::vector<Case> cases = {
      {01777, me, Nobody, false},     // /tmp, a stranger's link
      {01777, Nobody, Nobody, true},  // the folder's owner's link
      {01777, Nobody, me, true},      // the caller's own link
      {00777, me, Nobody, true},      // not sticky
      {01775, me, Nobody, true},      // not writable by every user
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << c.folderMode << std::dec << " folder of "
                 << c.folderOwner << ", link of " << c.linkOwner);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    // lchown changes the link's own owner; chown would follow it and give mine.txt away.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // Puts the old text back, since a round that followed the link has left "replaced" there.
    std::ofstream(mine) << "mine";
    std::string message;
    const tools::WriteResult result =
        tools::WriteWholeOutput(link, "replaced", {}, &message);
    EXPECT_EQ(result == tools::WriteResult::Written, c.followed) << message;
    EXPECT_EQ(Contents(mine), c.followed ? "replaced" : "mine");
    if (!c.followed) {
      // Tells this refusal from a write that failed for some other reason.
      EXPECT_NE(message.find("protected_symlinks"), std::string::npos)
          << message;
    }
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

}  // namespace
