#include "fix_line_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "output_file.h"
#include "shown_name.h"

namespace check {

namespace {

constexpr int CannotRewrite = 2;
// A file that changes under each of these many rewrites is left to the
// program that keeps changing it.
constexpr int MostAttempts = 8;

struct Refusal {
  std::string reason;  // empty: no refusal
};

Refusal Because(const std::string& what) {
  return {what + ": " + std::strerror(errno)};
}

Refusal CheckReplaceable(const std::string& script, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) {
    return {"not a regular file, so it cannot be rewritten in place"};
  }
  if (info.st_nlink > 1) {
    return {"has " + std::to_string(info.st_nlink) +
            " names (hard links), which a rewrite would part: fix a copy"};
  }
  if (access(script.c_str(), W_OK) != 0) return Because("cannot write it");
  return {};
}

// The script as read, through its symbolic links, as the rewrite will find
// it; the descriptor holds the lease taken before the read, where the
// system grants one.
struct ReadScript {
  int fd = -1;
  struct stat info {};
  std::string text;
  tools::FileLease lease;
  bool leased = false;
  ~ReadScript() {
    lease.Release();
    if (fd >= 0) close(fd);
  }
};

Refusal ReadAll(const std::string& script, ReadScript* read) {
  // O_NONBLOCK: a FIFO put in the file's place meanwhile must not hang.
  read->fd = open(script.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (read->fd < 0) {
    return Because(errno == ENOENT ? "cannot find it" : "cannot open it");
  }
  if (fstat(read->fd, &read->info) != 0) return Because("cannot read it");
  if (!S_ISREG(read->info.st_mode)) return {};
  read->leased = read->lease.Take(read->fd);
  // The status again, now that a change from here on breaks the lease.
  if (fstat(read->fd, &read->info) != 0) return Because("cannot read it");
  char buffer[1 << 16];
  ssize_t n;
  while ((n = ::read(read->fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Because("cannot read it");
    read->text.append(buffer, static_cast<size_t>(n));
  }
  return {};
}

enum class Attempt { Done, AlreadyCrLf, Changed, Refused };

// Reads the script and, if it needs it, rewrites it while it is still the
// file that was read.
Attempt TryFix(const std::string& script, size_t* changed,
               std::string* reason) {
  ReadScript read;
  Refusal refusal = ReadAll(script, &read);
  if (refusal.reason.empty()) refusal = CheckReplaceable(script, read.info);
  if (!refusal.reason.empty()) {
    *reason = tools::ShownName(script) + ": " + refusal.reason;
    return Attempt::Refused;
  }
  std::string fixed = WithCrLfLineEnds(read.text, changed);
  if (*changed == 0) return Attempt::AlreadyCrLf;
  tools::OutputFile output;
  if (!output.Open(script, reason)) return Attempt::Refused;
  if (output.Kind() != tools::OutputKind::ReplacedFile) {
    *reason = tools::ShownName(script) +
              ": names a descriptor, not a file, so it cannot be rewritten "
              "in place";
    return Attempt::Refused;
  }
  if (!output.Write(fixed.data(), fixed.size(), reason)) {
    return Attempt::Refused;
  }
  switch (output.CommitIfUnchanged(tools::StampOf(read.info), reason,
                                   read.leased ? &read.lease : nullptr)) {
    case tools::CommitResult::Committed:
      return Attempt::Done;
    case tools::CommitResult::Changed:
      return Attempt::Changed;
    case tools::CommitResult::Failed:
      break;
  }
  return Attempt::Refused;
}

// One script: 0, or CannotRewrite with the reason said.
int FixOne(const std::string& script, std::ostream& report) {
  size_t changed = 0;
  std::string reason;
  for (int attempt = 0; attempt < MostAttempts; attempt++) {
    switch (TryFix(script, &changed, &reason)) {
      case Attempt::Done:
        report << tools::ShownName(script) << ": " << changed << " LF line end"
               << (changed == 1 ? "" : "s") << " made CR LF\n";
        return 0;
      case Attempt::AlreadyCrLf:
        report << tools::ShownName(script)
               << ": line ends already CR LF, left as it was\n";
        return 0;
      case Attempt::Changed:
        // A little longer each time, for a burst of writes to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        continue;
      case Attempt::Refused:
        report.flush();
        std::cerr << "tonescript-check: " << reason << "; left as it was\n";
        return CannotRewrite;
    }
  }
  report.flush();
  std::cerr << "tonescript-check: " << tools::ShownName(script)
            << ": another program kept changing it while it was rewritten "
               "("
            << MostAttempts << " times); left as that program left it\n";
  return CannotRewrite;
}

}  // namespace

std::string WithCrLfLineEnds(const std::string& text, size_t* changed) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  *changed = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      result += '\r';
      (*changed)++;
    }
    result += text[i];
  }
  return result;
}

int FixLineEnds(const std::vector<std::string>& scripts, std::ostream& report) {
  if (scripts.empty()) {
    std::cerr << "tonescript-check: --fix-line-ends needs the scripts to "
                 "rewrite\n";
    return CannotRewrite;
  }
  int status = 0;
  for (const std::string& script : scripts) {
    if (FixOne(script, report) != 0) status = CannotRewrite;
  }
  return status;
}

}  // namespace check
