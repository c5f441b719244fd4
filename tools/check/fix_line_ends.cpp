#include "fix_line_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "replace_file.h"

namespace check {

namespace {

constexpr int CannotRewrite = 2;

struct Refusal {
  std::string reason;  // empty: no refusal
};

Refusal Because(const std::string& what) {
  return {what + ": " + std::strerror(errno)};
}

// The file a name leads to: a symbolic link is followed, so that the link
// stays a link and its target gets the new line ends.
Refusal Resolve(const std::string& script, std::string* target) {
  char resolved[PATH_MAX];
  if (realpath(script.c_str(), resolved) == nullptr) {
    return Because("cannot find it");
  }
  *target = resolved;
  return {};
}

Refusal CheckReplaceable(const std::string& target, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) {
    return {"not a regular file, so it cannot be rewritten in place"};
  }
  if (info.st_nlink > 1) {
    return {"has " + std::to_string(info.st_nlink) +
            " names (hard links), which a rewrite would part: fix a copy"};
  }
  if (access(target.c_str(), W_OK) != 0) return Because("cannot write it");
  return {};
}

Refusal ReadAll(const std::string& target, struct stat* info,
                std::string* text) {
  // O_NONBLOCK: a FIFO put in the file's place meanwhile must not hang.
  int fd = open(target.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Because("cannot open it");
  Refusal refusal;
  if (fstat(fd, info) != 0) {
    refusal = Because("cannot read it");
  } else if (S_ISREG(info->st_mode)) {
    char buffer[1 << 16];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        refusal = Because("cannot read it");
        break;
      }
      text->append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  return refusal;
}

// One script: 0, or CannotRewrite with the reason said.
int FixOne(const std::string& script) {
  std::string target;
  struct stat info {};
  std::string text;
  Refusal refusal = Resolve(script, &target);
  if (refusal.reason.empty()) refusal = ReadAll(target, &info, &text);
  if (refusal.reason.empty()) refusal = CheckReplaceable(target, info);
  if (!refusal.reason.empty()) {
    std::cout.flush();
    std::cerr << "tonescript-check: " << script << ": " << refusal.reason
              << "; left as it was\n";
    return CannotRewrite;
  }
  size_t changed = 0;
  std::string fixed = WithCrLfLineEnds(text, &changed);
  if (changed == 0) {
    std::cout << script << ": line ends already CR LF, left as it was\n";
    return 0;
  }
  ReplaceResult result = ReplaceFile(target, fixed, &info);
  if (result.error != 0) {
    std::cout.flush();
    std::cerr << "tonescript-check: " << script << ": cannot " << result.step
              << ": " << std::strerror(result.error) << "; left as it was\n";
    return CannotRewrite;
  }
  std::cout << script << ": " << changed << " LF line end"
            << (changed == 1 ? "" : "s") << " made CR LF\n";
  return 0;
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

int FixLineEnds(const std::vector<std::string>& scripts) {
  if (scripts.empty()) {
    std::cerr << "tonescript-check: --fix-line-ends needs the scripts to "
                 "rewrite\n";
    return CannotRewrite;
  }
  int status = 0;
  for (const std::string& script : scripts) {
    if (FixOne(script) != 0) status = CannotRewrite;
  }
  return status;
}

}  // namespace check
