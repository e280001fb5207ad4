/*
 * Prints the header's definitions and then the pages' records as text, turning elements into their
 * characters or into bracketed labels. dumpRecord runs over a record's elements and dumpElement
 * handles each by its kind. Two pieces of state join the calls: lineEmpty_, kept so that paragraph
 * and record breaks don't pile up, and link_, which holds a link's label until the link ends.
 */
#include "viewer/model_dump.h"

#include <string>

#include "flatfile/infobase_index.h"
#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

class Dumper {
  public:
    Dumper(const FlatFileModel& model, std::ostream& out) : model_(model), out_(out) {}

    void dump() {
        for (const std::string& file : model_.definitionFiles()) {
            out_ << "Definition file: " << Windows1252ToUtf8(file) << "\n";
        }
        for (const ObjectDefinition& object : model_.objectDefinitions()) {
            out_ << "Object " << Windows1252ToUtf8(object.name) << ": "
                 << Windows1252ToUtf8(object.file) << "\n";
        }
        InfobaseIndex index(model_);
        for (size_t p = 0; p < index.pages().size(); ++p) {
            const InfobasePage& page = index.pages()[p];
            out_ << "\n== Page " << p + 1 << ": " << page.title << "\n";
            if (!page.url.empty()) {
                out_ << "URL: " << page.url << "\n";
            }
            for (uint32_t r = page.firstRecord; r < page.endRecord; ++r) {
                dumpRecord(r);
            }
            // Ends the page's last line, so that the newline opening the next page's header makes
            // a blank line.
            newLine();
        }
    }

  private:
    void dumpRecord(uint32_t r) {
        newLine();
        std::string_view level = model_.levelName(model_.records()[r]);
        if (!level.empty()) {
            put("[" + Windows1252ToUtf8(level) + "] ");
        }
        for (uint32_t i = model_.records()[r].firstElement; i < model_.recordEnd(r); ++i) {
            dumpElement(model_.elements()[i]);
        }
    }

    void dumpElement(const FlatElement& element) {
        std::string_view text = model_.text(element);
        switch (element.kind) {
            case FlatElementKind::Text:
            case FlatElementKind::Unknown:
                // Text goes out as it is, while names and link targets are converted from
                // Windows-1252.
                put(text);
                break;
            case FlatElementKind::Tab:
                put("\t");
                break;
            case FlatElementKind::LineBreak:
                // Every one counts: blank lines of preformatted text stay.
                out_ << "\n";
                // A paragraph break right after this one then adds no further line.
                lineEmpty_ = true;
                break;
            case FlatElementKind::ParagraphBreak:
                newLine();
                break;
            case FlatElementKind::NoteStart:
                put("{");
                break;
            case FlatElementKind::NoteEnd:
                put("}");
                break;
            case FlatElementKind::JumpDestination:
                put("[#" + Windows1252ToUtf8(text) + "]");
                break;
            case FlatElementKind::JumpLink:
                // Held back until EndLink, so that the label follows the linked text, as in "Setup
                // [-> Start]".
                link_ = " [-> " + Windows1252ToUtf8(text) + "]";
                break;
            case FlatElementKind::ProgramLink:
                link_ = " [run: " + Windows1252ToUtf8(text) + "]";
                break;
            case FlatElementKind::EndLink:
                // With no link open the label is empty and put writes nothing.
                put(link_);
                link_.clear();
                break;
            case FlatElementKind::Object: {
                const ObjectDefinition* object = model_.objectDefinition(text);
                // A name without a definition shows "?" as its file.
                put("[object " + Windows1252ToUtf8(text) + ": " +
                    Windows1252ToUtf8(object ? object->file : "?") + "]");
                break;
            }
            default:
                break;
        }
    }

    void put(std::string_view text) {
        // Empty text must not clear the flag, or the next newLine would write a stray blank line.
        if (!text.empty()) {
            out_ << text;
            lineEmpty_ = false;
        }
    }

    void newLine() {
        if (!lineEmpty_) {
            out_ << "\n";
            lineEmpty_ = true;
        }
    }

    const FlatFileModel& model_;
    std::ostream& out_;
    std::string link_;
    // True while the output stands at the start of a line. The direct writes in dump leave it
    // alone because they end in a newline.
    bool lineEmpty_ = true;
};

}  // namespace

void DumpInfobase(const FlatFileModel& model, std::ostream& out) {
    Dumper(model, out).dump();
}

}  // namespace gtrx
