// Project files: URLs grouped by server, read to start a run and written for
// the URLs that failed.
//
//   ; a comment (only as the very first character of a line)
//   [http://host:port]
//   /path/a.html
//   path/b.html
//
// Lines are trimmed of blanks and tabs; blank lines are ignored; a "/" just
// before the "]" of a section line is ignored. A zero byte ends the file.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/file.h"

namespace gtrx {

struct RetrievalRun;

// The longest line the reader takes, without its leading and trailing
// blanks; longer ones are rejected whole.
inline constexpr size_t kMaxProjectLineLength = 2047;

struct ProjectLine {
    enum Kind { Text, TooLong, EndOfFile };
    Kind kind = EndOfFile;
    // Trimmed; for TooLong, the first kMaxProjectLineLength characters.
    std::string text;
    uint32_t lineNumber = 0;  // where the line is, from 1
};

// Reads the lines of one open file through a buffer. Any run of CR and LF
// ends a line; CR LF, a lone LF and a lone CR each count as one line end.
class ProjectLineReader {
  public:
    explicit ProjectLineReader(File& file) : file_(file) {}

    // The next line that is neither blank nor a comment. Raises FileRead.
    ProjectLine ReadProjectLine();

  private:
    static constexpr int kEnd = -1;

    int get();
    // Skips a run of line ends starting with c, counting them; returns the
    // character after it.
    int skipLineEnds(int c);

    File& file_;
    char buffer_[4096];
    size_t filled_ = 0;
    size_t next_ = 0;
    bool ended_ = false;
    int lookBack_ = kEnd;
    bool haveLookBack_ = false;
    uint32_t lineNumber_ = 1;
};

// Lists the URLs of the run's open input file at level 0 through AddUrl, and
// closes the file. Bad section lines are logged and their sections skipped.
// Raises Error(Cancelled) when Cancel is confirmed meanwhile (the file is
// then closed), FileRead when reading fails.
void ReadProjectFile(RetrievalRun& run);

// Creates a new, empty project file named after the destination with a
// three-digit extension (web.vff gives web.042) and keeps it open in
// run.projectOutput. Returns false, having reported why, when none can be
// created.
bool MakeProjectFileName(RetrievalRun& run);

// Writes a project file of the URLs that failed, server by server, newest
// first, each under a comment with its UrlId; then reports its name in an
// information box. Raises FileWrite when a write fails.
void WriteFailedProjectFile(RetrievalRun& run);

}  // namespace gtrx
