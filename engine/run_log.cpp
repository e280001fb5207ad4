#include "engine/run_log.h"

namespace gtrx {

void RunLog::open(const std::string& path) {
    file_.open(path, File::Mode::CreateTruncate);
}

void RunLog::appendLine(std::string_view text) {
    if (!file_.isOpen()) {
        return;
    }
    file_.write(text);
    file_.write("\r\n");
}

void RunLog::close() {
    try {
        file_.close();
    } catch (const std::exception&) {
        // Everything was written already; a failing close loses nothing.
    }
}

}  // namespace gtrx
