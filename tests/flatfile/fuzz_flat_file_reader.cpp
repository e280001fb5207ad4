// Feeds arbitrary bytes to the flat-file reader, as a flat file and as an
// object definition file, and checks what the viewer relies on: notes and
// links closed and never nested, destinations naming JD elements, records in
// order; and what the search index relies on: pages read one at a time read
// as in the whole file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "flatfile/flat_file_reader.h"
#include "tests/flatfile/pages_read_alone.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckStructure(const gtrx::FlatFileModel& model) {
    using K = gtrx::FlatElementKind;
    bool inNote = false;
    bool inLink = false;
    const auto& records = model.records();
    Check(!records.empty() && records.front().firstElement == 0);
    for (uint32_t r = 0; r < records.size(); ++r) {
        Check(!inNote);  // a record break ends a note
        Check(records[r].firstElement <= model.recordEnd(r));
        for (uint32_t i = records[r].firstElement; i < model.recordEnd(r); ++i) {
            const gtrx::FlatElement& element = model.elements()[i];
            Check(element.kind != K::Text || element.textLength > 0);
            if (element.kind == K::NoteStart || element.kind == K::NoteEnd) {
                Check(inNote == (element.kind == K::NoteEnd));
                inNote = !inNote;
            } else if (element.kind == K::JumpLink || element.kind == K::ProgramLink ||
                       element.kind == K::EndLink) {
                Check(inLink == (element.kind == K::EndLink));
                inLink = !inLink;
            } else if (element.kind == K::JumpDestination) {
                const gtrx::ElementPosition* first = model.destination(model.text(element));
                Check(first && first->element <= i &&
                      model.elements()[first->element].kind == K::JumpDestination);
            }
        }
        model.heading(r);
    }
    Check(!inNote && !inLink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    gtrx::NotAFlatFileReason(bytes);
    std::unique_ptr<gtrx::FlatFileModel> model = gtrx::ParseFlatFile(bytes);
    CheckStructure(*model);
    Check(gtrx::test::PagesReadAloneDiffer(bytes).empty());
    gtrx::ParseObjectDefinitions(bytes, *model);
    return 0;
}
