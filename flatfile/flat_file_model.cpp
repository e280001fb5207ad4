/*
 * Keeps all strings of a parsed file in one growing text buffer, with records and elements that
 * name their places in it by offset and length. A record stores just the index of its first
 * element, so startRecord must come before the elements that belong to it, and the next record's
 * start is its end. Appending text and adding a border act on the element added last. The lookups
 * return views and pointers into this storage, so building further can invalidate them.
 */
#include "flatfile/flat_file_model.h"

namespace gtrx {
namespace {

// A space after text, never at the start or after another.
void AddSpace(std::string& out) {
    if (!out.empty() && out.back() != ' ') {
        out += ' ';
    }
}

// Appends text with each run of spaces and tabs as one space, and none
// where out is empty or ends with one. Most text is words between single
// spaces, which is copied whole.
void AppendCollapsingSpaces(std::string& out, std::string_view text) {
    // A leading space is dropped where out is empty or already ends with one, so such text can't
    // be copied whole.
    bool spaceLeads = !text.empty() && text[0] == ' ' && (out.empty() || out.back() == ' ');
    bool whole = !spaceLeads;
    for (size_t c = 0; whole && c < text.size(); ++c) {
        // A single space at the very end passes; the next call sees it through out.back().
        whole = text[c] != '\t' && !(text[c] == ' ' && c + 1 < text.size() && text[c + 1] == ' ');
    }
    if (whole) {
        out.append(text);
        return;
    }
    // For example, "a \t b" appended to an empty out gives "a b".
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            AddSpace(out);
        } else {
            out += c;
        }
    }
}

}  // namespace

// The last record has no successor, so it ends with the elements. A record without elements gets
// its own firstElement back, an empty range.
uint32_t FlatFileModel::recordEnd(uint32_t r) const {
    return r + 1 < records_.size() ? records_[r + 1].firstElement
                                   : static_cast<uint32_t>(elements_.size());
}

std::string_view FlatFileModel::levelName(const FlatRecord& record) const {
    return std::string_view(text_).substr(record.nameStart, record.nameLength);
}

std::string_view FlatFileModel::text(const FlatElement& element) const {
    return std::string_view(text_).substr(element.textStart, element.textLength);
}

ObjectBorder FlatFileModel::objectBorder(uint32_t elementIndex) const {
    auto found = borders_.find(elementIndex);
    return found == borders_.end() ? ObjectBorder{} : found->second;
}

// The pointer goes into a vector, so it holds only until another definition is added.
const ObjectDefinition* FlatFileModel::objectDefinition(std::string_view name) const {
    auto found = objectIndex_.find(std::string(name));
    return found == objectIndex_.end() ? nullptr : &objects_[found->second];
}

const ElementPosition* FlatFileModel::destination(std::string_view name) const {
    auto found = destinations_.find(std::string(name));
    return found == destinations_.end() ? nullptr : &found->second;
}

// Joins the Text elements outside notes. With the elements LineBreak, "Title", LineBreak, "Body",
// firstLine gives "Title", and without it the result is "Title Body".
std::string FlatFileModel::plainText(uint32_t record, bool firstLine) const {
    std::string out;
    bool inNote = false;
    for (uint32_t i = records_[record].firstElement, end = recordEnd(record); i < end; ++i) {
        const FlatElement& element = elements_[i];
        if (element.kind == FlatElementKind::NoteStart) {
            inNote = true;
        } else if (element.kind == FlatElementKind::NoteEnd) {
            inNote = false;
        } else if (inNote) {
            continue;
        } else if (element.kind == FlatElementKind::Text) {
            AppendCollapsingSpaces(out, text(element));
        } else if (element.kind == FlatElementKind::LineBreak ||
                   element.kind == FlatElementKind::ParagraphBreak ||
                   element.kind == FlatElementKind::Tab) {
            // Breaks before the first visible character don't end the heading. A tab never does,
            // and breaks inside a note were skipped above.
            if (firstLine && element.kind != FlatElementKind::Tab && !out.empty()) {
                break;
            }
            AddSpace(out);
        }
    }
    // One pop is enough, as the appending helpers never leave two spaces in a row.
    if (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

uint32_t FlatFileModel::storeText(std::string_view text) {
    auto start = static_cast<uint32_t>(text_.size());
    text_.append(text);
    return start;
}

// Lengthening the element is enough only while its text is the last thing in text_, so nothing may
// be stored between it and this call.
void FlatFileModel::appendToLastText(std::string_view text) {
    text_.append(text);
    elements_.back().textLength += static_cast<uint32_t>(text.size());
}

void FlatFileModel::startRecord(uint32_t level, std::string_view name, uint32_t line,
                                uint32_t offset) {
    FlatRecord record;
    record.level = level;
    record.nameStart = storeText(name);
    record.nameLength = static_cast<uint32_t>(name.size());
    record.firstElement = static_cast<uint32_t>(elements_.size());
    record.line = line;
    record.offset = offset;
    records_.push_back(record);
}

void FlatFileModel::addElement(const FlatElement& element) {
    elements_.push_back(element);
}

// Keyed by the index of the last element, so it must follow addElement directly, before another
// element is added.
void FlatFileModel::addBorder(const ObjectBorder& border) {
    borders_[static_cast<uint32_t>(elements_.size() - 1)] = border;
}

void FlatFileModel::addObjectDefinition(ObjectDefinition definition) {
    // The first definition of a name stands, as the first JD of a name does.
    if (objectIndex_.emplace(definition.name, objects_.size()).second) {
        // The index entry took objects_.size() before this push, which is where the definition
        // lands. Its key is a copy of the name, so the move doesn't disturb it.
        objects_.push_back(std::move(definition));
    }
}

// emplace leaves an existing entry alone, so the first position of a name stands.
void FlatFileModel::addDestination(std::string_view name, ElementPosition position) {
    destinations_.emplace(std::string(name), position);
}

void FlatFileModel::report(std::string_view key, std::string message, uint32_t line) {
    auto [found, added] = problemIndex_.emplace(std::string(key), problems_.size());
    if (added) {
        problems_.push_back({std::move(message), line, 0});
    }
    ++problems_[found->second].count;
}

}  // namespace gtrx
