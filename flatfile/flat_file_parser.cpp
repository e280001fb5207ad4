/*
 * Walks the bytes from one "<" to the next, storing the text between as Text elements and handing
 * each code to ParseCode, whose result apply turns into elements or parser state. parseRecord
 * loads its working state from next_ and runs until a record break, which fills next_ for the
 * following call. An open link is carried into the next record that way, while an open note is
 * closed at the break. finish belongs after the last parseRecord, when the flags still tell what
 * is open. position_ and line_ must move together, or the reported lines drift.
 */
#include "flatfile/flat_file_parser.h"

#include <algorithm>

#include "flatfile/windows1252.h"

namespace gtrx {
namespace {

// How often the parser hands back the bytes it is done with.
constexpr size_t kReleaseStep = 4 << 20;

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

}  // namespace

// Quotes hide both ">" and "<": in <JL:Jump,"a>b"> the ">" at offset 11 is passed over and 14 is
// returned. A quote that is never closed gives npos.
size_t CodeEnd(std::string_view bytes, size_t start, size_t nameEnd) {
    // The limit counts from the "<", so the ">" can be at start + 4095 at the latest. It also
    // keeps an unclosed quote from running through the whole file.
    size_t limit = std::min(bytes.size(), start + kMaxCodeLength);
    bool quoted = false;
    for (size_t i = nameEnd; i < limit; ++i) {
        char c = bytes[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '>') {
            return i;
        } else if (!quoted && c == '<') {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

void FlatFileParser::parseRecord(FlatFileModel& model) {
    model_ = &model;
    position_ = next_.position;
    line_ = next_.line;
    linkOpen_ = next_.linkOpen;
    noteOpen_ = false;  // a record break closes any note
    model.startRecord(next_.level, next_.name, next_.line, next_.offset);
    // Stays false if the bytes run out without another record break, which is how atEnd becomes
    // true; apply sets it again at a break.
    next_.pending = false;
    recordEnded_ = false;
    while (!recordEnded_ && position_ < bytes_.size()) {
        size_t code = bytes_.find('<', position_);
        if (code == std::string_view::npos) {
            code = bytes_.size();
        }
        parseText(code);
        if (code < bytes_.size()) {
            parseCodeAt(code);
        }
        // After a rewind position_ can lie before released_; the first comparison keeps the
        // unsigned subtraction from wrapping around.
        if (release_ && position_ > released_ && position_ - released_ >= kReleaseStep) {
            released_ = position_;
            release_(released_);
        }
    }
}

// Closing clears the flags, so a second call adds nothing.
void FlatFileParser::finish(FlatFileModel& model) {
    model_ = &model;
    closeNote("The file ends inside a note.");
    closeLink("The file ends inside a link.");
}

// Counts the line ends in the bytes skipped, since codes and comments may span lines. position
// must not lie before position_.
void FlatFileParser::advanceTo(size_t position) {
    line_ += static_cast<uint32_t>(
        std::count(bytes_.begin() + position_, bytes_.begin() + position, '\n'));
    position_ = position;
}

// Text up to end: line ends are left out (the file's lines carry no
// meaning), and so are control bytes, which no flat file holds as text.
void FlatFileParser::parseText(size_t end) {
    const char* bytes = bytes_.data();
    size_t runStart = position_;
    // Bytes are ORed together, so one byte such as 0xE9 anywhere in the run sets the top bit and
    // sends the run through the Windows-1252 conversion.
    unsigned char seen = 0;  // the bits of the run's bytes: above ASCII when 0x80 is set
    for (size_t i = position_; i < end; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 0x20 && c != 0x7F) || c == '\t') {
            seen |= c;
            continue;
        }
        // Each control byte ends a run, and addUtf8 joins the runs again: "ab\r\ncd" becomes the
        // one text "abcd". The empty run between "\r" and "\n" adds nothing.
        addText(bytes_.substr(runStart, i - runStart), (seen & 0x80) == 0);
        if (c == '\n') {
            ++line_;
        } else if (c != '\r') {
            model_->report("control", "Control bytes in the text (binary data) are left out.",
                           line_);
        }
        runStart = i + 1;
        seen = 0;
    }
    addText(bytes_.substr(runStart, end - runStart), (seen & 0x80) == 0);
    // Set directly and not through advanceTo, because the loop has already counted the line ends.
    position_ = end;
}

void FlatFileParser::parseCodeAt(size_t start) {
    // "<<" stands for a literal "<", which joins the text around it: "a<<b" is stored as "a<b".
    if (start + 1 < bytes_.size() && bytes_[start + 1] == '<') {
        addUtf8("<");
        advanceTo(start + 2);
        return;
    }
    CodeText code;
    size_t name = start + 1;
    code.closing = name < bytes_.size() && bytes_[name] == '/';
    name += code.closing ? 1 : 0;
    if (name + 1 >= bytes_.size() || !IsCapital(bytes_[name]) || !IsCapital(bytes_[name + 1])) {
        model_->report("stray", "A \"<\" that starts no code is shown as text.", line_);
        addUnknown("<");
        // Steps over the "<" alone, so what follows is read again as ordinary text.
        advanceTo(start + 1);
        return;
    }
    code.name = bytes_.substr(name, 2);
    size_t end = CodeEnd(bytes_, start, name + 2);
    if (end == std::string_view::npos) {
        model_->report("unclosed", "A code that is not closed is shown as text.", line_);
        addUnknown(bytes_.substr(start, name + 2 - start));
        // Resumes right after the name, so codes further on are still found: in "<JL:a<CR>" the
        // "<JL" becomes Unknown, ":a" text, and <CR> is parsed as a code.
        advanceTo(name + 2);
        return;
    }
    code.argument = bytes_.substr(name + 2, end - name - 2);
    std::string_view written = bytes_.substr(start, end + 1 - start);
    std::optional<ParsedCode> parsed = ParseCode(code);
    if (!parsed) {
        bool known = IsKnownCodeName(code.name);
        std::string what = "<" + std::string(code.closing ? "/" : "") + std::string(code.name);
        // The key holds the name and the slash, so each code name is reported and counted on its
        // own, and opening and closing forms apart.
        model_->report((known ? "bad " : "unknown ") + what,
                       (known ? "Malformed " : "Unknown ") + what + "> codes are shown as text.",
                       line_);
        addUnknown(written);
        advanceTo(end + 1);
        return;
    }
    // Must come before apply: a record break saves position_ as the start of the next record, and
    // a comment is searched for from there.
    advanceTo(end + 1);
    codeStart_ = static_cast<uint32_t>(start);
    apply(*parsed);
}

void FlatFileParser::apply(const ParsedCode& code) {
    using What = ParsedCode::What;
    switch (code.what) {
        case What::Character:
            utf8_.clear();
            AppendUtf8(utf8_, code.character);
            addUtf8(utf8_);
            return;
        case What::RecordBreak:
            // Adds the NoteEnd while the old record is still the last one, so the note ends in the
            // record that opened it.
            closeNote("A record break inside a note ends the note.");
            // linkOpen_ is saved, not closed, so a link may run on over the break.
            next_ = {position_, line_, linkOpen_, code.level, code.text, codeStart_, true};
            recordEnded_ = true;
            return;
        case What::DefinitionFile:
            model_->addDefinitionFile(std::string(code.text));
            return;
        case What::ObjectDefinition:
            model_->addObjectDefinition(code.definition);
            return;
        case What::CommentStart:
            startComment();
            return;
        // Reached only for a stray end, as startComment consumes the "</CM>" that belongs to a
        // comment.
        case What::CommentEnd:
            model_->report("comment end", "A comment end without its start is shown as text.",
                           line_);
            addUnknown("</CM>");
            return;
        case What::Element:
            break;
    }
    FlatElement element = code.element;
    switch (element.kind) {
        case FlatElementKind::NoteStart:
            // Closing first means notes never nest in the model; plainText relies on this, since
            // it tracks them with a single flag.
            closeNote("A note inside a note ends the first.");
            noteOpen_ = true;
            break;
        case FlatElementKind::NoteEnd:
            if (!noteOpen_) {
                model_->report("note end", "A note end without its note is left out.", line_);
                return;
            }
            noteOpen_ = false;
            break;
        case FlatElementKind::JumpLink:
        case FlatElementKind::ProgramLink:
            closeLink("A link inside a link ends the first.");
            linkOpen_ = true;
            break;
        case FlatElementKind::EndLink:
            if (!linkOpen_) {
                model_->report("link end", "A link end without its link is left out.", line_);
                return;
            }
            linkOpen_ = false;
            break;
        case FlatElementKind::JumpDestination:
            // Takes the index the element is about to get, so it must run before the addElement
            // below. Both numbers count within the current model.
            model_->addDestination(code.text, {static_cast<uint32_t>(model_->records().size() - 1),
                                               static_cast<uint32_t>(model_->elements().size())});
            break;
        default:
            break;
    }
    addElement(element, code.text);
    // addBorder applies to the last element, hence after addElement.
    if (element.kind == FlatElementKind::Object && code.border.present) {
        model_->addBorder(code.border);
    }
}

// A comment runs to the next "</CM>", whatever it holds.
void FlatFileParser::startComment() {
    size_t end = bytes_.find("</CM>", position_);
    FlatElement comment;
    comment.kind = FlatElementKind::Comment;
    if (end == std::string_view::npos) {
        model_->report("open comment", "The file ends inside a comment.", line_);
        // Everything left becomes the comment, and moving to the end of the bytes stops
        // parseRecord's loop.
        addElement(comment, bytes_.substr(position_));
        advanceTo(bytes_.size());
        return;
    }
    addElement(comment, bytes_.substr(position_, end - position_));
    // 5 is the length of "</CM>".
    advanceTo(end + 5);
}

// ASCII text (no control bytes) reads the same in UTF-8.
void FlatFileParser::addText(std::string_view bytes, bool ascii) {
    if (ascii) {
        addUtf8(bytes);
        return;
    }
    utf8_.clear();
    AppendWindows1252AsUtf8(utf8_, bytes);
    addUtf8(utf8_);
}

// Text joins the text element before it, within one record.
void FlatFileParser::addUtf8(std::string_view text) {
    if (text.empty()) {
        return;
    }
    const std::deque<FlatElement>& elements = model_->elements();
    // The first test keeps text at the start of a record from joining the last text of the record
    // before. Within a record, the last element's text is also the last text stored, as
    // appendToLastText needs.
    if (elements.size() > model_->records().back().firstElement &&
        elements.back().kind == FlatElementKind::Text) {
        model_->appendToLastText(text);
        return;
    }
    addElement(FlatElement{}, text);
}

void FlatFileParser::addElement(FlatElement element, std::string_view text) {
    element.textStart = model_->storeText(text);
    element.textLength = static_cast<uint32_t>(text.size());
    model_->addElement(element);
}

// Kept apart from Text: text after it starts a new element, and plainText passes it over, so it
// appears in neither heading nor recordText.
void FlatFileParser::addUnknown(std::string_view bytes) {
    FlatElement unknown;
    unknown.kind = FlatElementKind::Unknown;
    utf8_.clear();
    AppendWindows1252AsUtf8(utf8_, bytes);
    addElement(unknown, utf8_);
}

// Ends the note or link that open tells of, if one is open, reporting why.
void FlatFileParser::close(bool& open, FlatElementKind end, std::string_view why) {
    if (open) {
        // why serves as both key and message, so each cause is counted separately.
        model_->report(why, std::string(why), line_);
        FlatElement element;
        element.kind = end;
        addElement(element);
        open = false;
    }
}

}  // namespace gtrx
