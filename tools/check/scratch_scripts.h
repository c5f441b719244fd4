// Scripts written to a scratch directory for a test, removed after it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace check {

class ScratchScripts {
 public:
  ScratchScripts() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tonescript-check-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a scratch directory");
    }
    directory_ = pattern;
  }
  ~ScratchScripts() { std::filesystem::remove_all(directory_); }
  ScratchScripts(const ScratchScripts&) = delete;
  ScratchScripts& operator=(const ScratchScripts&) = delete;

  // Writes `content` byte for byte and gives the file's path.
  std::string Write(const std::string& content,
                    const std::string& name = "script.ra") {
    std::string path = (directory_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  const std::filesystem::path& Directory() const { return directory_; }

 private:
  std::filesystem::path directory_;
};

}  // namespace check
