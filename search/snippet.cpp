#include "search/snippet.h"

#include <algorithm>

#include "flatfile/flat_file_reader.h"
#include "flatfile/infobase_index.h"
#include "search/word_folding.h"

namespace gtrx {
namespace {

constexpr size_t kWordsBefore = 6;

bool Marked(const std::vector<SearchTerm>& terms, const TextWord& word) {
    return std::any_of(terms.begin(), terms.end(),
                       [&](const SearchTerm& term) { return TermMatches(term, word.folded); });
}

// How many of terms the words hold.
size_t TermsHeld(const std::vector<SearchTerm>& terms, const std::vector<TextWord>& words) {
    size_t held = 0;
    for (const SearchTerm& term : terms) {
        held += std::any_of(words.begin(), words.end(),
                            [&](const TextWord& word) { return TermMatches(term, word.folded); });
    }
    return held;
}

// The heading of the section that holds record: the nearest heading record
// at or before it within the page.
std::string SectionHeading(const FlatFileModel& model, uint32_t firstRecord, uint32_t record) {
    for (uint32_t r = record + 1; r-- > firstRecord;) {
        std::string_view level = model.levelName(model.records()[r]);
        if (level == "Title" || HeadingLevel(level) > 0) {
            std::string heading = model.heading(r);
            if (!heading.empty()) {
                return Abbreviated(heading, 200);
            }
        }
    }
    return "";
}

}  // namespace

Snippet SnippetOf(const FlatFileModel& model, uint32_t firstRecord, uint32_t endRecord,
                  const std::vector<SearchTerm>& terms, size_t maxBytes) {
    Snippet snippet;
    std::string best;
    std::vector<TextWord> bestWords;
    size_t bestHeld = 0;
    bool found = false;
    // Text shows a hit better than the headings, which the hit shows anyway.
    for (uint32_t r = firstRecord; r < endRecord; ++r) {
        std::string text = model.recordText(r);
        if (text.empty()) {
            continue;
        }
        std::string_view level = model.levelName(model.records()[r]);
        bool body = level != "Title" && HeadingLevel(level) == 0;
        std::vector<TextWord> words = WordsOf(text);
        size_t held = TermsHeld(terms, words) * 2 + body;
        if (!found || held > bestHeld) {
            found = true;
            bestHeld = held;
            snippet.record = r;
            best = std::move(text);
            bestWords = std::move(words);
            if (held == terms.size() * 2 + 1) {
                break;
            }
        }
    }
    if (!found) {
        snippet.record = firstRecord;
        return snippet;
    }
    snippet.heading = SectionHeading(model, firstRecord, snippet.record);
    auto first = std::find_if(bestWords.begin(), bestWords.end(),
                              [&](const TextWord& word) { return Marked(terms, word); });
    size_t firstIndex = first == bestWords.end() ? 0 : first - bestWords.begin();
    size_t startWord = firstIndex > kWordsBefore ? firstIndex - kWordsBefore : 0;
    size_t start = bestWords.empty() || startWord == 0 ? 0 : bestWords[startWord].start;
    size_t end = std::min(best.size(), start + maxBytes);
    // Cut at a word's end.
    for (auto word = bestWords.rbegin(); word != bestWords.rend(); ++word) {
        if (word->end <= end && word->start >= start) {
            end = end == best.size() ? end : word->end;
            break;
        }
    }
    if (start > 0) {
        snippet.text = "...";
    }
    size_t shift = snippet.text.size();
    snippet.text += best.substr(start, end - start);
    for (const TextWord& word : bestWords) {
        if (word.start >= start && word.end <= end && Marked(terms, word)) {
            snippet.marks.emplace_back(word.start - start + shift, word.end - start + shift);
        }
    }
    if (end < best.size()) {
        snippet.text += "...";
    }
    return snippet;
}

namespace {

// Candidate records of a page's bytes, best first: by how many terms their
// bytes may hold, body text before headings, then in order.
struct RecordBytes {
    size_t start;
    size_t end;
    size_t held = 0;
    bool heading = false;
};

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<RecordBytes> RecordsOf(std::string_view page) {
    std::vector<RecordBytes> records;
    size_t start = 0;
    while (start < page.size()) {
        size_t next = page.find("<RD", start + 1);
        size_t end = next == std::string_view::npos ? page.size() : next;
        std::string_view head = page.substr(start, 40);
        bool heading = head.starts_with("<RD:Title>") || head.starts_with("<RD:\"Heading ") ||
                       head.starts_with("<RD:Heading ");
        records.push_back({start, end, 0, heading});
        start = end;
    }
    return records;
}

// The page's bytes with ASCII letters in lower case.
std::string LowerAscii(std::string_view page) {
    std::string lower(page);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Counts, in each record, the terms its bytes hold (as parts of words or
// not: a first sieve).
void CountTerms(std::vector<RecordBytes>& records, std::string_view lower,
                const std::vector<SearchTerm>& terms) {
    for (const SearchTerm& term : terms) {
        size_t r = 0;
        size_t at = 0;
        while ((at = lower.find(term.folded, at)) != std::string_view::npos) {
            while (records[r].end <= at) {
                ++r;
            }
            ++records[r].held;
            at = records[r].end;  // once per record
        }
    }
}

// The heading of the section that holds record r: the nearest heading record
// at or before it.
std::string HeadingBefore(std::string_view page, const std::vector<RecordBytes>& records,
                          size_t r) {
    for (size_t i = r + 1; i-- > 0;) {
        if (records[i].heading) {
            std::unique_ptr<FlatFileModel> model =
                ParseFlatFile(page.substr(records[i].start, records[i].end - records[i].start));
            std::string heading = model->records().size() > 1 ? model->heading(1) : "";
            if (!heading.empty()) {
                return Abbreviated(heading, 200);
            }
        }
    }
    return "";
}

}  // namespace

Snippet SnippetOfBytes(std::string_view page, uint32_t firstRecord,
                       const std::vector<SearchTerm>& terms, size_t maxBytes) {
    bool sieve = std::all_of(terms.begin(), terms.end(),
                             [](const SearchTerm& term) { return IsAscii(term.folded); });
    std::vector<RecordBytes> records = RecordsOf(page);
    if (records.empty()) {
        return Snippet{firstRecord, "", "", {}};
    }
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (sieve) {
        CountTerms(records, LowerAscii(page), terms);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return records[a].held * 2 + !records[a].heading >
                   records[b].held * 2 + !records[b].heading;
        });
    }
    // Chunk i is record firstRecord + i: the first page's bytes begin with
    // the file's header, the parser's record 0, and every other page's with
    // its record break.
    Snippet best;
    size_t bestScore = 0;
    bool found = false;
    for (size_t i : order) {
        const RecordBytes& record = records[i];
        if (sieve && found && record.held * 2 + !record.heading <= bestScore) {
            break;  // no later candidate can hold more
        }
        std::unique_ptr<FlatFileModel> model =
            ParseFlatFile(page.substr(record.start, record.end - record.start));
        auto last = static_cast<uint32_t>(model->records().size() - 1);
        std::string text = model->recordText(last);
        if (text.empty()) {
            continue;
        }
        size_t score = TermsHeld(terms, WordsOf(text)) * 2 + !record.heading;
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            best = SnippetOf(*model, last, last + 1, terms, maxBytes);
            best.record = firstRecord + static_cast<uint32_t>(i);
            best.heading = HeadingBefore(page, records, i);
        }
        if (!sieve && score == terms.size() * 2 + 1) {
            break;
        }
    }
    return best;
}

std::string MarkedText(const Snippet& snippet, std::string_view open, std::string_view close) {
    std::string out;
    uint32_t at = 0;
    for (auto [start, end] : snippet.marks) {
        out.append(snippet.text, at, start - at);
        out.append(open);
        out.append(snippet.text, start, end - start);
        out.append(close);
        at = end;
    }
    out.append(snippet.text, at);
    return out;
}

}  // namespace gtrx
