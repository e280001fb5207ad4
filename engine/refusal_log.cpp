#include "engine/refusal_log.h"

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"

namespace gtrx {

void RefusalLog::beginDocument(std::string_view source) {
    inDocument_ = true;
    source_ = source;
    kinds_.clear();
}

void RefusalLog::endDocument(RetrievalRun& run) {
    inDocument_ = false;
    std::map<int, Kind> kinds;
    kinds.swap(kinds_);
    for (const auto& [id, kind] : kinds) {
        if (kind.unlogged > 0) {
            ReportRunMessage(run, false, IdRefusalsSummary,
                             {kind.unlogged, source_, kind.lastLogged});
        }
    }
    run.log.flush();
}

bool RefusalLog::take(int id, std::string_view url) {
    if (!inDocument_) {
        return true;
    }
    Kind& kind = kinds_[id];
    if (kind.logged == kLoggedPerKind) {
        ++kind.unlogged;
        return false;
    }
    ++kind.logged;
    kind.lastLogged = url;
    return true;
}

bool RefusalLog::logs(int id) const {
    if (!inDocument_) {
        return true;
    }
    auto kind = kinds_.find(id);
    return kind == kinds_.end() || kind->second.logged < kLoggedPerKind;
}

// A page refuses its links by the hundred: their lines are written with the
// document's next line, not one by one.
void ReportRefusal(RetrievalRun& run, int id, std::string_view url) {
    if (run.refusals.take(id, url)) {
        run.log.appendLine(FormatMessage(id, {url}, kRunMessageLimit), RunLog::Write::Later);
    }
}

}  // namespace gtrx
