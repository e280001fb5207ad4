#include "search/snippet.h"

#include <algorithm>

#include "flatfile/flat_file_reader.h"
#include "flatfile/infobase_index.h"
#include "search/word_folding.h"

namespace gtrx {
namespace {

// How far before its first word a snippet starts.
constexpr size_t kLeadBytes = 40;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool Marked(const std::vector<SearchTerm>& terms, const TextWord& word) {
    return std::any_of(terms.begin(), terms.end(),
                       [&](const SearchTerm& term) { return TermMatches(term, word.folded); });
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

// Where a record holds its terms: how many of them, how many of the
// query's phrases, and where the first word any of them stands for begins.
struct TermsFound {
    size_t held = 0;
    size_t phrases = 0;
    size_t first = std::string::npos;
};

// The query's phrases: runs of two or more terms, each joined to the one
// before.
std::vector<std::pair<size_t, size_t>> PhrasesOf(const std::vector<SearchTerm>& terms) {
    std::vector<std::pair<size_t, size_t>> phrases;
    for (size_t start = 0, end; start < terms.size(); start = end) {
        for (end = start + 1; end < terms.size() && terms[end].joined; ++end) {
        }
        if (end - start > 1) {
            phrases.emplace_back(start, end);
        }
    }
    return phrases;
}

// Whether words hold terms [start, end) word after word, as the index
// matches a phrase.
bool HoldsPhrase(const std::vector<TextWord>& words, const std::vector<SearchTerm>& terms,
                 std::pair<size_t, size_t> phrase) {
    auto [start, end] = phrase;
    for (size_t at = 0; at + (end - start) <= words.size(); ++at) {
        size_t i = start;
        while (i < end && TermMatches(terms[i], words[at + i - start].folded)) {
            ++i;
        }
        if (i == end) {
            return true;
        }
    }
    return false;
}

// A record that holds more terms shows a hit better; of those holding as
// many, one that holds the phrases as phrases, then body text rather than a
// heading, which the hit shows anyway.
size_t Score(const TermsFound& found, bool body) {
    return found.held * 4 + found.phrases * 2 + body;
}

// The most that a record holding held terms can score: as if it held every
// phrase no longer than that.
size_t BestScoreHolding(const std::vector<SearchTerm>& terms, size_t held, bool body) {
    TermsFound best{held};
    for (auto [start, end] : PhrasesOf(terms)) {
        best.phrases += end - start <= held;
    }
    return Score(best, body);
}

bool IsAsciiWordByte(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           (c >= 'A' && c <= 'Z');
}

// ASCII terms are looked for in the lowered text as whole words (or word
// starts); the others word by word, as the index compares them.
TermsFound FindTerms(const std::vector<SearchTerm>& terms, const std::string& text) {
    TermsFound found;
    std::string lower;
    std::vector<TextWord> words;
    bool wordsRead = false;
    for (const SearchTerm& term : terms) {
        size_t at = std::string::npos;
        if (IsAscii(term.folded) && !term.folded.empty()) {
            if (lower.empty()) {
                lower = text;
                for (char& c : lower) {
                    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                }
            }
            for (size_t from = 0; (at = lower.find(term.folded, from)) != std::string::npos;
                 from = at + 1) {
                size_t after = at + term.folded.size();
                if ((at == 0 || !IsAsciiWordByte(lower[at - 1])) &&
                    (term.prefix || after == lower.size() || !IsAsciiWordByte(lower[after]))) {
                    break;
                }
            }
        } else {
            if (!wordsRead) {
                words = WordsOf(text);
                wordsRead = true;
            }
            auto word = std::find_if(words.begin(), words.end(), [&](const TextWord& w) {
                return TermMatches(term, w.folded);
            });
            at = word == words.end() ? std::string::npos : word->start;
        }
        if (at != std::string::npos) {
            ++found.held;
            found.first = std::min(found.first, at);
        }
    }
    std::vector<std::pair<size_t, size_t>> phrases = PhrasesOf(terms);
    if (!phrases.empty() && found.held > 1) {
        if (!wordsRead) {
            words = WordsOf(text);
        }
        for (std::pair<size_t, size_t> phrase : phrases) {
            found.phrases += HoldsPhrase(words, terms, phrase);
        }
    }
    return found;
}

// Where a snippet of text starts: a few words before at, after a space.
size_t SnippetStart(const std::string& text, size_t at) {
    if (at == std::string::npos || at <= kLeadBytes) {
        return 0;
    }
    size_t space = text.find(' ', at - kLeadBytes);
    return space == std::string::npos || space >= at ? at : space + 1;
}

}  // namespace

Snippet SnippetOf(const FlatFileModel& model, uint32_t firstRecord, uint32_t endRecord,
                  const std::vector<SearchTerm>& terms, size_t maxBytes) {
    Snippet snippet;
    std::string best;
    TermsFound bestFound;
    size_t bestScore = 0;
    bool found = false;
    size_t topScore = BestScoreHolding(terms, terms.size(), true);
    for (uint32_t r = firstRecord; r < endRecord; ++r) {
        std::string text = model.recordText(r);
        if (text.empty()) {
            continue;
        }
        std::string_view level = model.levelName(model.records()[r]);
        bool body = level != "Title" && HeadingLevel(level) == 0;
        TermsFound held = FindTerms(terms, text);
        size_t score = Score(held, body);
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            bestFound = held;
            snippet.record = r;
            best = std::move(text);
            if (score == topScore) {
                break;
            }
        }
    }
    if (!found) {
        snippet.record = firstRecord;
        return snippet;
    }
    snippet.heading = SectionHeading(model, firstRecord, snippet.record);
    size_t start = SnippetStart(best, bestFound.first);
    size_t end = std::min(best.size(), start + maxBytes);
    if (end < best.size()) {
        size_t space = best.rfind(' ', end);
        end = space != std::string::npos && space > start ? space : end;
        while (end > start && (static_cast<unsigned char>(best[end]) & 0xC0) == 0x80) {
            --end;
        }
    }
    if (start > 0) {
        snippet.text = "...";
    }
    size_t shift = snippet.text.size();
    snippet.text += best.substr(start, end - start);
    for (const TextWord& word : WordsOf(std::string_view(best).substr(start, end - start))) {
        if (Marked(terms, word)) {
            snippet.marks.emplace_back(word.start + shift, word.end + shift);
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
    size_t first = std::string_view::npos;  // the first place a term may stand
};

// A record larger than this is read only around its first term.
constexpr size_t kLargeRecord = 16 * 1024;
constexpr size_t kAroundTerm = 2 * 1024;

// The part of record that a snippet is taken from: all of it, or for a
// large one the lines around its first term.
std::string_view SnippetBytes(std::string_view page, const RecordBytes& record) {
    if (record.end - record.start <= kLargeRecord || record.first == std::string_view::npos) {
        return page.substr(record.start, record.end - record.start);
    }
    size_t from =
        record.first > record.start + kAroundTerm ? record.first - kAroundTerm : record.start;
    size_t lineStart = page.find('\n', from);
    from = lineStart == std::string_view::npos || lineStart >= record.first ? from : lineStart + 1;
    size_t to = std::min(record.end, record.first + kAroundTerm);
    size_t lineEnd = page.rfind('\n', to);
    to = lineEnd == std::string_view::npos || lineEnd <= record.first ? to : lineEnd;
    return page.substr(from, to - from);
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

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether at stands inside a code: a "<" (not "<<") comes after the last
// ">" before it.
bool InCode(std::string_view page, size_t at) {
    size_t mark = page.find_last_of("<>", at);
    return mark != std::string_view::npos && page[mark] == '<' &&
           (mark == 0 || page[mark - 1] != '<') &&
           (mark + 1 >= page.size() || page[mark + 1] != '<');
}

// Finds lower (ASCII, in lower case) in text, letters of either case, by
// Horspool's skips.
class FoldedFinder {
  public:
    explicit FoldedFinder(std::string_view lower) : lower_(lower) {
        std::fill(std::begin(skip_), std::end(skip_), lower.size());
        for (size_t i = 0; i + 1 < lower.size(); ++i) {
            auto c = static_cast<unsigned char>(lower[i]);
            skip_[c] = lower.size() - 1 - i;
            if (c >= 'a' && c <= 'z') {
                skip_[c - 'a' + 'A'] = skip_[c];
            }
        }
    }

    size_t find(std::string_view text, size_t from) const {
        size_t n = lower_.size();
        for (size_t at = from; n > 0 && at + n <= text.size();) {
            size_t i = n;
            while (i > 0 && LowerAscii(text[at + i - 1]) == lower_[i - 1]) {
                --i;
            }
            if (i == 0) {
                return at;
            }
            at += skip_[static_cast<unsigned char>(text[at + n - 1])];
        }
        return std::string_view::npos;
    }

  private:
    std::string_view lower_;
    size_t skip_[256];
};

// Counts, in each record, the terms its text bytes hold as words (a first
// sieve: a code inside a word hides it), letters of either case, codes
// aside.
// Whether term stands at page[at] as a word (or a word's start), outside
// codes.
bool TermAt(std::string_view page, size_t at, const SearchTerm& term) {
    size_t after = at + term.folded.size();
    return (at == 0 || !IsAsciiWordByte(page[at - 1])) &&
           (term.prefix || after >= page.size() || !IsAsciiWordByte(page[after])) &&
           !InCode(page, at);
}

// Counts term in records[r] for each r of which, once.
void CountTerm(std::vector<RecordBytes>& records, std::string_view page, const SearchTerm& term,
               const std::vector<size_t>& which) {
    FoldedFinder finder(term.folded);
    for (size_t r : which) {
        std::string_view bytes = page.substr(0, records[r].end);
        for (size_t at = records[r].start; (at = finder.find(bytes, at)) != std::string_view::npos;
             ++at) {
            if (TermAt(page, at, term)) {
                ++records[r].held;
                records[r].first = std::min(records[r].first, at);
                break;
            }
        }
    }
}

// The longest term, likely the rarest, is looked for everywhere; the others
// only in the records that hold it, unless none does.
void CountTerms(std::vector<RecordBytes>& records, std::string_view page,
                const std::vector<SearchTerm>& terms) {
    std::vector<const SearchTerm*> byLength;
    for (const SearchTerm& term : terms) {
        byLength.push_back(&term);
    }
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const SearchTerm* a, const SearchTerm* b) {
                         return a->folded.size() > b->folded.size();
                     });
    std::vector<size_t> all(records.size());
    for (size_t r = 0; r < all.size(); ++r) {
        all[r] = r;
    }
    std::vector<size_t> holding;
    for (const SearchTerm* term : byLength) {
        CountTerm(records, page, *term, holding.empty() ? all : holding);
        if (holding.empty()) {
            for (size_t r : all) {
                if (records[r].held > 0) {
                    holding.push_back(r);
                }
            }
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
    // The most each record can score, by the terms its bytes may hold.
    auto bound = [&](const RecordBytes& record) {
        return BestScoreHolding(terms, record.held, !record.heading);
    };
    if (sieve) {
        CountTerms(records, page, terms);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return bound(records[a]) > bound(records[b]); });
    }
    // Chunk i is record firstRecord + i: the first page's bytes begin with
    // the file's header, the parser's record 0, and every other page's with
    // its record break.
    Snippet best;
    size_t bestScore = 0;
    size_t topScore = BestScoreHolding(terms, terms.size(), true);
    bool found = false;
    for (size_t i : order) {
        const RecordBytes& record = records[i];
        if (sieve && found && bound(record) <= bestScore) {
            break;  // no later candidate can score more
        }
        std::unique_ptr<FlatFileModel> model = ParseFlatFile(SnippetBytes(page, record));
        auto last = static_cast<uint32_t>(model->records().size() - 1);
        std::string text = model->recordText(last);
        if (text.empty()) {
            continue;
        }
        size_t score = Score(FindTerms(terms, text), !record.heading);
        if (!found || score > bestScore) {
            found = true;
            bestScore = score;
            best = SnippetOf(*model, last, last + 1, terms, maxBytes);
            best.record = firstRecord + static_cast<uint32_t>(i);
            best.heading = HeadingBefore(page, records, i);
        }
        if (!sieve && score == topScore) {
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
