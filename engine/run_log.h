// The optional log file of one run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/error.h"
#include "foundation/file.h"

namespace gtrx {

// Lines of raw bytes, each ended by CR LF, with nothing added: no time
// stamps, no prefixes. Every write to a closed log does nothing, and so does
// every write after one that failed, which is kept: a log that cannot be
// written is a failure of the run's output, which its main loop handles.
// Lines appended Later (the masses of refusals one page may cause) wait in
// memory, at most kHeldBytes of them, until the next line appended Now, a
// flush or the close; the file always holds whole lines in their order.
class RunLog {
  public:
    // Creates the file at path, or empties an existing one, so each run starts
    // a new log. In a folder where others may put files (the temporary
    // directory that holds the default log, say), what stands at path is not
    // trusted: a link is never followed, and a file that is not this user's
    // own ordinary file with one name is left alone. Elsewhere the path is
    // the user's own choice, be it a link or a device (/dev/stderr). Raises
    // FileOpen with the path on failure (ELOOP for a link, EPERM for such a
    // file); the log stays closed.
    void open(const std::string& path);
    bool isOpen() const { return file_.isOpen(); }

    static constexpr size_t kHeldBytes = 64 * 1024;
    enum class Write { Now, Later };

    // Writes text and CR LF when open, with the lines held before it. A
    // write that fails is kept (FileWrite with the system's reason and the
    // path); the log stays open.
    void appendLine(std::string_view text, Write when = Write::Now);
    // Writes the lines held.
    void flush();
    const Error* failure() const { return failure_ ? &*failure_ : nullptr; }

    // Flushes, then closes.
    void close();

  private:
    File file_;
    std::string held_;
    std::optional<Error> failure_;
};

}  // namespace gtrx
