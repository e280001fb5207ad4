#include "engine/run_log.h"

namespace gtrx {

void RunLog::open(const std::string& path) {
    file_.open(path, File::Mode::CreateTruncate);
}

void RunLog::appendLine(std::string_view text) {
    if (!file_.isOpen()) {
        return;
    }
    // One write per line: a line is never left without its end.
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    file_.write(line);
}

void RunLog::close() {
    try {
        file_.close();
    } catch (const std::exception&) {
        // Everything was written already; a failing close loses nothing.
    }
}

}  // namespace gtrx
