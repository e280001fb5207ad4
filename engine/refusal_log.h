// Keeping a run's log readable when one document refuses masses of URLs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace gtrx {

struct RetrievalRun;

// Counts the URLs that one document (or the project file) has refused, by
// kind of refusal (the message id): past kLoggedPerKind of one kind, the
// rest are not logged one by one but summed up in one line when the document
// ends. A page of a million links beyond max_docs thus adds some hundred
// lines to the log, not a million.
class RefusalLog {
  public:
    static constexpr uint32_t kLoggedPerKind = 100;

    // Starts counting the refusals of the document at source (a URL or a
    // project file name).
    void beginDocument(std::string_view source);
    // Logs, for each kind that passed the limit, the summary line (message
    // 109), and writes the lines held (RunLog); stops counting.
    void endDocument(RetrievalRun& run);

    // Counts a refusal of url with message id; true when it is to be logged
    // (always outside a document).
    bool take(int id, std::string_view url);

    // Whether the next refusal with message id would be logged.
    bool logs(int id) const;

  private:
    struct Kind {
        uint32_t logged = 0;
        uint32_t unlogged = 0;
        std::string lastLogged;  // the URL of the last refusal logged
    };

    bool inDocument_ = false;
    std::string source_;
    std::map<int, Kind> kinds_;
};

// Logs the refusal of url with message id (log only, held until the next
// line written at once or the document's end), unless the document being
// converted has refused more than RefusalLog::kLoggedPerKind URLs of that
// kind already.
void ReportRefusal(RetrievalRun& run, int id, std::string_view url);

}  // namespace gtrx
