/*
 * Runs the two command-line jobs on the search index and turns their outcomes into exit statuses.
 * Results go to out and messages to errorOut, so a script can read the results alone. IndexCommand
 * refreshes the index and reports its figures; SearchCommand opens it, parses the query, searches,
 * and hands hits, total and time to one of two printers.
 */
#include "viewer/search_command.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "search/search_index.h"

namespace gtrx {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so setting the system's time during a search cannot spoil
// the figure.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A file whose status cannot be read counts as empty; IndexCommand checks for a zero size before
// it divides.
off_t FileSize(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

// text as a JSON string.
std::string Json(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, the bytes of multi-byte UTF-8 characters are negative and would
        // pass for control characters without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void PrintJson(const std::string& query, const std::vector<SearchHit>& hits, size_t total,
               double milliseconds, std::ostream& out) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", milliseconds);
    out << "{\"query\": " << Json(query) << ", \"total\": " << total
        << ", \"milliseconds\": " << time << ", \"hits\": [";
    for (size_t i = 0; i < hits.size(); ++i) {
        const SearchHit& hit = hits[i];
        // Rank and page are printed counting from 1, while hit.page counts from 0: page 0 is
        // printed as 1.
        out << (i ? ",\n  " : "\n  ") << "{\"rank\": " << i + 1 << ", \"page\": " << hit.page + 1
            << ", \"title\": " << Json(hit.title) << ", \"url\": " << Json(hit.url)
            << ", \"heading\": " << Json(hit.snippet.heading)
            << ", \"record\": " << hit.snippet.record << ", \"snippet\": " << Json(hit.snippet.text)
            << ", \"marks\": [";
        // Marks are byte offsets into the snippet's text before Json escapes it, so a reader must
        // apply them to the decoded string's UTF-8 bytes.
        for (size_t m = 0; m < hit.snippet.marks.size(); ++m) {
            out << (m ? ", " : "") << "[" << hit.snippet.marks[m].first << ", "
                << hit.snippet.marks[m].second << "]";
        }
        out << "]}";
    }
    // Without hits the list closes on the same line, as "hits": []}.
    out << (hits.empty() ? "]}\n" : "\n]}\n");
}

void PrintText(const std::vector<SearchHit>& hits, size_t total, double milliseconds,
               std::ostream& out) {
    for (size_t i = 0; i < hits.size(); ++i) {
        const SearchHit& hit = hits[i];
        out << i + 1 << ". " << hit.title;
        // The heading is left out when it only repeats the title.
        if (!hit.snippet.heading.empty() && hit.snippet.heading != hit.title) {
            out << " > " << hit.snippet.heading;
        }
        out << "\n";
        if (!hit.url.empty()) {
            out << "   " << hit.url << "\n";
        }
        if (!hit.snippet.text.empty()) {
            out << "   " << MarkedText(hit.snippet, "**", "**") << "\n";
        }
        out << "\n";
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", milliseconds);
    if (total == 0) {
        out << "No page holds these words (" << time << " ms).\n";
    } else {
        // The total can be larger than the number of hits printed: 25 and 10 give "25 pages found,
        // 10 shown".
        out << (total == 1 ? "1 page" : std::to_string(total) + " pages") << " found, "
            << hits.size() << " shown (" << time << " ms).\n";
    }
}

}  // namespace

int IndexCommand(const std::string& path, std::ostream& out, std::ostream& errorOut) {
    Clock::time_point start = Clock::now();
    Result<std::string> refreshed = SearchIndex::Refresh(path);
    if (!refreshed.ok()) {
        errorOut << "gtxview: " << refreshed.status().message() << "\n";
        return 1;
    }
    const std::string& index = refreshed.value();
    // Taken before the file sizes are read, so it covers the refresh alone.
    double seconds = SecondsSince(start);
    double indexBytes = static_cast<double>(FileSize(index));
    double flatBytes = static_cast<double>(FileSize(path));
    char figures[160];
    // A megabyte is a million bytes here: an index of 5,000,000 bytes for a flat file of
    // 20,000,000 shows "5.0 MB, 25.0%". An empty flat file shows 0.0%.
    std::snprintf(figures, sizeof figures, "%.2f s; %.1f MB, %.1f%% of the flat file", seconds,
                  indexBytes / 1e6, flatBytes > 0 ? 100 * indexBytes / flatBytes : 0.0);
    out << "Indexed " << path << " into " << index << " (" << figures << ").\n";
    return 0;
}

int SearchCommand(const std::string& path, const std::string& query, const SearchOptions& options,
                  std::ostream& out, std::ostream& errorOut) {
    Result<std::unique_ptr<SearchIndex>> opened = SearchIndex::Open(path);
    if (!opened.ok()) {
        errorOut << "gtxview: " << opened.status().message() << "\n";
        return 1;
    }
    std::unique_ptr<SearchIndex> index = std::move(opened.value());
    // Parsing the query counts towards the time.
    Clock::time_point start = Clock::now();
    SearchQuery parsed = ParseSearchQuery(query);
    // The index is already open here, so a file that cannot be opened returns 1 even when the
    // query is bad too.
    if (!parsed.error.empty()) {
        errorOut << "gtxview: " << parsed.error << "\n";
        return 2;
    }
    size_t total = 0;
    // The search sets total through the pointer, apart from the hits that limit holds back.
    std::vector<SearchHit> hits = index->search(parsed, options.limit, &total);
    double milliseconds = SecondsSince(start) * 1000;
    if (options.json) {
        PrintJson(query, hits, total, milliseconds, out);
    } else {
        PrintText(hits, total, milliseconds, out);
    }
    return 0;
}

}  // namespace gtrx
