#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gtrx::test {

// A fresh directory under $TMPDIR (default /tmp), removed with everything in it
// when the object goes away.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

  private:
    std::string path_;
};

// Whole-file helpers for fixtures; both throw std::runtime_error on failure.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// How often part occurs in text (overlaps counted).
size_t CountOccurrences(std::string_view text, std::string_view part);

}  // namespace gtrx::test
