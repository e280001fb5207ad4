#include "flatfile/page_reader.h"

#include <memory>

#include "flatfile/flat_file_reader.h"

namespace gtrx {
namespace {

// How much of the bytes may stay in memory behind the page being read.
constexpr size_t kReleaseStep = 256 * 1024;

bool Give(const FlatFileModel& model, uint32_t number, uint32_t firstRecord, uint64_t end,
          const EachPage& each) {
    InfobaseIndex pages(model, number);
    return each({model, pages.pages()[0], number, firstRecord, end});
}

}  // namespace

// A record is known to begin a page only once it is parsed: the page
// before it is given with it, then it is parsed again as the first record
// of the next.
bool ReadPagesOf(std::string_view bytes, const EachPage& each, const ReleaseBytes& release) {
    FlatFileParser parser(bytes);
    PageDivider divider;
    auto model = std::make_unique<FlatFileModel>();
    uint32_t page = 0;
    uint32_t firstRecord = 0;
    size_t released = 0;
    while (!parser.atEnd()) {
        FlatFileParser::RecordStart start = parser.next();
        parser.parseRecord(*model);
        auto last = static_cast<uint32_t>(model->records().size() - 1);
        if (!divider.beginsPage(*model, last)) {
            continue;
        }
        if (!Give(*model, page++, firstRecord, start.offset, each)) {
            return false;
        }
        firstRecord += last;
        model = std::make_unique<FlatFileModel>();
        parser.rewind(start);
        parser.parseRecord(*model);
        if (release && start.offset - released >= kReleaseStep) {
            released = start.offset;
            release(released);
        }
    }
    parser.finish(*model);
    return Give(*model, page, firstRecord, bytes.size(), each);
}

bool ReadPages(const std::string& path, const EachPage& each, std::string& error) {
    MappedFile file;
    return MapFlatFile(path, file, error) &&
           ReadPagesOf(file.bytes(), each, [&file](size_t done) { file.release(done); });
}

}  // namespace gtrx
