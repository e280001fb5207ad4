// The property that lets the search index read a flat file a page at a
// time: each page parsed into a model of its own reads as it does in the
// model of the whole file.
#pragma once

#include <string>
#include <string_view>

#include "flatfile/flat_file_reader.h"
#include "flatfile/infobase_index.h"
#include "flatfile/page_reader.h"

namespace gtrx::test {

// The first way in which the pages of bytes read one at a time differ from
// the pages of the whole file's model, or empty when none does.
inline std::string PagesReadAloneDiffer(std::string_view bytes) {
    std::unique_ptr<FlatFileModel> whole = ParseFlatFile(bytes);
    InfobaseIndex index(*whole);
    size_t p = 0;
    std::string difference;
    auto differs = [&](bool condition, const std::string& what) {
        if (condition && difference.empty()) {
            difference = "page " + std::to_string(p) + ": " + what;
        }
        return condition;
    };
    bool complete = ReadPagesOf(bytes, [&](const PageRead& read) {
        if (differs(p >= index.pages().size(), "one page too many")) {
            return false;
        }
        const InfobasePage& expected = index.pages()[p];
        uint32_t first = read.firstRecord + read.page.firstRecord;
        uint32_t end = read.firstRecord + read.page.endRecord;
        uint64_t endOffset = expected.endRecord < whole->records().size()
                                 ? whole->records()[expected.endRecord].offset
                                 : bytes.size();
        if (differs(read.number != p, "numbered " + std::to_string(read.number)) ||
            differs(first != expected.firstRecord || end != expected.endRecord,
                    "records " + std::to_string(first) + " to " + std::to_string(end)) ||
            differs(read.page.title != expected.title, "title " + read.page.title) ||
            differs(read.page.url != expected.url, "URL " + read.page.url) ||
            differs(read.end != endOffset, "ends at " + std::to_string(read.end))) {
            return false;
        }
        for (uint32_t r = read.page.firstRecord; r < read.page.endRecord; ++r) {
            const FlatRecord& alone = read.model.records()[r];
            const FlatRecord& inWhole = whole->records()[read.firstRecord + r];
            if (differs(read.model.recordText(r) != whole->recordText(read.firstRecord + r) ||
                            read.model.levelName(alone) != whole->levelName(inWhole) ||
                            alone.offset != inWhole.offset || alone.line != inWhole.line,
                        "record " + std::to_string(r) + " " + read.model.recordText(r))) {
                return false;
            }
        }
        ++p;
        return true;
    });
    differs(complete && p != index.pages().size(), "pages missing");
    return difference;
}

}  // namespace gtrx::test
