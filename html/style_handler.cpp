/*
 * Turns character style tags into records of the flat file. Bold, italic and underline are
 * toggles, also noted in the writer's state. The logical styles, such as emphasis, are written as
 * named fields, and a list of the open ones with their counts decides whether an end tag has
 * anything to close. Superscript and subscript write no record here but leave a mark owed to the
 * writer.
 */
#include "html/style_handler.h"

#include <algorithm>

namespace gtrx {

void StyleHandler::handle(ElementKind kind, TagFlag flag) {
    auto named = [&](const char* name) {
        flag == TagFlag::Start ? openNamedStyle(name) : closeNamedStyle(name);
    };
    switch (kind) {
        case ElementKind::B:
            setStyle(DocumentWriter::Bold, FlatFileCode::BD, flag);
            break;
        case ElementKind::I:
            setStyle(DocumentWriter::Italic, FlatFileCode::IT, flag);
            break;
        case ElementKind::U:
            setStyle(DocumentWriter::Underline, FlatFileCode::UN, flag);
            break;
        case ElementKind::Cite:
            named("Citation");
            break;
        case ElementKind::Code:
            // The quotes are part of the name, both in the record and when open styles are
            // compared; the names that contain a space carry them.
            named("\"Code Example\"");
            break;
        case ElementKind::Em:
            named("Emphasis");
            break;
        case ElementKind::Kbd:
            named("Keyboard");
            break;
        case ElementKind::Samp:
            named("Sample");
            break;
        case ElementKind::Strong:
            named("\"Strong Emphasis\"");
            break;
        case ElementKind::Tt:
            named("Typewriter");
            break;
        case ElementKind::Var:
            named("Variable");
            break;
        case ElementKind::Sup:
            out_.oweMark(flag == TagFlag::Start ? '^' : 0);
            break;
        case ElementKind::Sub:
            out_.oweMark(flag == TagFlag::Start ? '_' : 0);
            break;
        default:
            break;
    }
}

// No nesting is counted here: after two B start tags, the first end tag already writes ToggleOff.
void StyleHandler::setStyle(DocumentWriter::StyleFlag style, FlatFileCode code, TagFlag flag) {
    bool on = flag == TagFlag::Start;
    out_.setStyle(style, on);
    out_.emit(code, on ? ToggleOn : ToggleOff);
}

void StyleHandler::openNamedStyle(std::string_view name) {
    auto style = std::find_if(namedStyles_.begin(), namedStyles_.end(),
                              [name](const NamedStyle& s) { return s.name == name; });
    // The entry is made at the style's first start tag; insert returns its position, so the count
    // below is raised on a valid entry either way.
    if (style == namedStyles_.end()) {
        style = namedStyles_.insert(namedStyles_.end(), NamedStyle{std::string(name)});
    }
    ++style->count;
    out_.emit(FlatFileCode::FD, FieldRecord{1, name});
}

void StyleHandler::closeNamedStyle(std::string_view name) {
    auto style = std::find_if(namedStyles_.begin(), namedStyles_.end(),
                              [name](const NamedStyle& s) { return s.name == name; });
    // A stray end tag writes nothing, so these methods write no closing field for a style that is
    // not open.
    if (style == namedStyles_.end()) {
        return;
    }
    out_.emit(FlatFileCode::FD, FieldRecord{2, name});
    if (style->count > 0) {
        --style->count;
    }
    // An entry left at zero would let a further end tag pass the check above and write another
    // closing field.
    if (style->count == 0) {
        namedStyles_.erase(style);
    }
}

}  // namespace gtrx
