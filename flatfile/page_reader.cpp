#include "flatfile/page_reader.h"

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

PageStream::PageStream(EachPage each, ReleaseBytes release)
    : each_(std::move(each)), release_(std::move(release)) {}

// A record is known to begin a page only once it is parsed: the page
// before it is given with it, then it is parsed (and judged) again as the
// first record of the next. Each call starts again at the page not given.
bool PageStream::readTo(std::string_view bytes, bool whole) {
    if (parser_) {
        parser_->extend(bytes);
    } else {
        parser_ = std::make_unique<FlatFileParser>(bytes);
    }
    parser_->rewind(pageStart_);
    PageDivider divider = dividerAtPageStart_;
    auto model = std::make_unique<FlatFileModel>();
    bool first = true;
    while (!parser_->atEnd()) {
        FlatFileParser::RecordStart start = parser_->next();
        PageDivider before = divider;
        parser_->parseRecord(*model);
        if (!whole && parser_->atEnd()) {
            return true;
        }
        auto last = static_cast<uint32_t>(model->records().size() - 1);
        bool begins = divider.beginsPage(*model, last);
        if (first || !begins) {
            first = false;
            continue;
        }
        if (!Give(*model, page_++, firstRecord_, start.offset, each_)) {
            return false;
        }
        firstRecord_ += last;
        pageStart_ = start;
        dividerAtPageStart_ = divider = before;
        model = std::make_unique<FlatFileModel>();
        parser_->rewind(start);
        first = true;
        if (release_ && start.offset - released_ >= kReleaseStep) {
            released_ = start.offset;
            release_(released_);
        }
    }
    parser_->finish(*model);
    return Give(*model, page_, firstRecord_, bytes.size(), each_);
}

bool ReadPagesOf(std::string_view bytes, const EachPage& each, const ReleaseBytes& release) {
    return PageStream(each, release).finish(bytes);
}

Status ReadPages(const std::string& path, const EachPage& each) {
    MappedFile file;
    if (Status mapped = MapFlatFile(path, file); !mapped.ok()) {
        return mapped;
    }
    ReadPagesOf(file.bytes(), each, [&file](size_t done) { file.release(done); });
    return {};
}

}  // namespace gtrx
