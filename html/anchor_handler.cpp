#include "html/anchor_handler.h"

#include "html/byte_scan.h"
#include "html/code_strings.h"
#include "html/content_kind.h"
#include "html/tag_attributes.h"
#include "html/text_util.h"

namespace gtrx {
namespace {

// Whether "id" (in any case) occurs in text: most tags have no ID, and this
// tells so without reading their attributes. Each block is compared with the
// one a byte further on, so that a block finds every "i" followed by a "d";
// the last block may overlap the one before it. "| 0x20" lowers ASCII
// capitals and makes no other byte "i" or "d".
bool MayNameAnId(std::string_view text) {
    using byte_scan::Block;
    auto blockHasId = [text](size_t at) {
        Block here = byte_scan::LoadBlock(text.data() + at);
        Block next = byte_scan::LoadBlock(text.data() + at + 1);
        return byte_scan::FirstSet(((here | 0x20) == 'i') & ((next | 0x20) == 'd')) < sizeof(Block);
    };
    if (text.size() > sizeof(Block)) {
        for (size_t at = 0; at + sizeof(Block) < text.size(); at += sizeof(Block)) {
            if (blockHasId(at)) {
                return true;
            }
        }
        return blockHasId(text.size() - sizeof(Block) - 1);
    }
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if ((text[at] | 0x20) == 'i' && (text[at + 1] | 0x20) == 'd') {
            return true;
        }
    }
    return false;
}

}  // namespace

// An anchor, start or end, first closes a link still open: links do not
// nest. The link state is set only once a JL or PL code is written, so that
// every EL closes one. The document's header goes before the anchor's first
// code, so that its note and jump destination never stand inside a link; an
// anchor's own destinations go before its link.
void AnchorHandler::handleAnchor(TagFlag flag, std::string_view text) {
    out_.closeLink();
    if (flag != TagFlag::Start) {
        return;
    }
    ReadAnchor(text, anchor_);
    for (const std::optional<std::string>* place : {&anchor_.name, &anchor_.id}) {
        if (*place && (place == &anchor_.name || anchor_.id != anchor_.name)) {
            out_.writeDocumentHeader();
            out_.emitJump(FlatFileCode::JD, out_.document().urlId, **place);
        }
    }
    if (anchor_.href) {
        writeLink(TrimmedAsciiSpace(*anchor_.href));
    }
}

// A link within the document jumps to its named anchor; a link to a listed
// document jumps to that document (and its anchor); any other link starts
// the browser, when one is set, on its URL.
void AnchorHandler::writeLink(std::string_view value) {
    if (value.empty()) {
        return;
    }
    if (value.front() == '#') {
        out_.openJumpLink(out_.document().urlId, value.substr(1));
        return;
    }
    size_t hash = value.find('#');
    std::string_view urlPart = value.substr(0, hash);
    std::string resolved;  // urlPart against the BASE, when the document has one
    if (!base_.empty()) {
        resolved = againstBase(urlPart);
        urlPart = resolved;
    }
    std::string_view fragment = hash == std::string_view::npos ? "" : value.substr(hash + 1);
    const ConversionRun::Link& link = resolveLink(urlPart);
    const std::string& browser = out_.options().browser;
    if (link.number != 0) {
        out_.openJumpLink(link.number, fragment);
    } else if (!browser.empty()) {
        // A reference the run cannot resolve (mailto:, say) goes to the
        // browser as written; one that the browser would take for one of
        // its options goes nowhere.
        std::string url(link.urlText.empty() ? urlPart : std::string_view(link.urlText));
        if (hash != std::string_view::npos) {
            url += "#";
            url += fragment;
        }
        if (!url.starts_with('-')) {
            out_.openLink(FlatFileCode::PL, BrowserCommand(browser, url));
        }
    }
}

// Followed links go to the run one by one: listing them, or refusing them
// with a message, is its work. A link that is not followed only looks the
// list up, and without following nothing joins the list while a document is
// converted, so the answer for a reference holds for the whole document: a
// page's references, which repeat (its navigation, a function named again
// and again), are resolved once. The answer stays valid until the next call.
const ConversionRun::Link& AnchorHandler::resolveLink(std::string_view reference) {
    const DocumentToConvert& document = out_.document();
    uint8_t level = document.level;
    uint8_t linkLevel = level == UINT8_MAX ? level : level + 1;
    const std::string& url = document.url;
    if (out_.options().followLinks) {
        followedLink_ = run_.resolveLink(linkLevel, reference, url, true);
        return followedLink_;
    }
    auto known = resolvedLinks_.find(reference);
    if (known == resolvedLinks_.end()) {
        known =
            resolvedLinks_.emplace(reference, run_.resolveLink(linkLevel, reference, url, false))
                .first;
    }
    return known->second;
}

// Any element's ID is a place that fragment links reach, as a named anchor
// is.
void AnchorHandler::handleIdentifier(std::string_view text) {
    if (!MayNameAnId(text)) {
        return;
    }
    std::optional<std::string> id = AttributeValue("ID", text);
    if (id && !id->empty()) {
        out_.writeDestination(*id);
    }
}

// The first BASE with an HREF counts. Links and images are resolved against
// it, while what they may reach is still judged by the document's own URL.
void AnchorHandler::handleBase(std::string_view text) {
    if (!base_.empty()) {
        return;
    }
    if (std::optional<std::string> href = AttributeValue("HREF", text)) {
        std::string_view reference = TrimmedAsciiSpace(*href);
        base_ = run_.absoluteUrl(reference.substr(0, reference.find('#')), out_.document().url);
    }
}

namespace {

// The relations of LINK that name another page of the same work, for reading
// (a style sheet, an icon or another language's version are not).
constexpr std::string_view kPageRelations[] = {
    "next",     "prev",     "previous", "index",  "contents",  "toc",     "start",
    "first",    "last",     "up",       "top",    "chapter",   "section", "subsection",
    "appendix", "glossary", "help",     "search", "copyright", "author",
};

bool NamesAPage(std::string_view relations) {
    for (std::string_view rest = relations; !rest.empty();) {
        size_t start = 0;
        while (start < rest.size() && IsAsciiSpace(rest[start])) {
            ++start;
        }
        size_t end = start;
        while (end < rest.size() && !IsAsciiSpace(rest[end])) {
            ++end;
        }
        std::string_view word = rest.substr(start, end - start);
        for (std::string_view relation : kPageRelations) {
            if (word.size() == relation.size() && StartsWithIgnoringCase(word, relation)) {
                return true;
            }
        }
        rest.remove_prefix(end);
    }
    return false;
}

// A TYPE that names anything but HTML or plain text (a search description,
// a feed) tells that the page is none to read.
bool TypeNamesText(const std::optional<std::string>& type) {
    std::optional<ContentKind> kind = ContentKindOfType(type.value_or(""));
    return !kind || kind == ContentKind::Html || kind == ContentKind::PlainText;
}

}  // namespace

void AnchorHandler::handleLinkElement(std::string_view text) {
    std::optional<std::string> relations = AttributeValue("REL", text);
    std::optional<std::string> href = AttributeValue("HREF", text);
    if (!relations || !href || !NamesAPage(*relations) ||
        !TypeNamesText(AttributeValue("TYPE", text))) {
        return;
    }
    std::string_view reference = TrimmedAsciiSpace(*href);
    reference = reference.substr(0, reference.find('#'));
    if (reference.empty()) {
        return;
    }
    std::string resolved = againstBase(reference);
    resolveLink(resolved);
}

std::string AnchorHandler::againstBase(std::string_view reference) const {
    if (base_.empty()) {
        return std::string(reference);
    }
    std::string absolute = run_.absoluteUrl(reference, base_);
    return absolute.empty() ? std::string(reference) : absolute;
}

}  // namespace gtrx
