// Anchors and jump destinations of an HTML document.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "html/conversion_run.h"
#include "html/document_writer.h"
#include "html/html_token.h"
#include "html/tag_attributes.h"

namespace gtrx {

// Named anchors and element identifiers become jump destinations; links
// become jump links to listed documents, or program links to the browser
// for the rest. A BASE element gives the base that links and images are
// resolved against. The writer and run must outlive the handler.
class AnchorHandler {
  public:
    AnchorHandler(DocumentWriter& out, ConversionRun& run) : out_(out), run_(run) {}

    // An A start or end tag.
    void handleAnchor(TagFlag flag, std::string_view text);
    // Any other start tag, which may carry an ID.
    void handleIdentifier(std::string_view text);
    // A BASE start tag.
    void handleBase(std::string_view text);
    // A LINK start tag: a LINK to a page of the same work (next, index,
    // contents and the like) lists that page as an anchor would, unless its
    // TYPE names neither HTML nor plain text; it writes nothing.
    void handleLinkElement(std::string_view text);
    // reference resolved against the document's BASE when it has one.
    std::string againstBase(std::string_view reference) const;

  private:
    void writeLink(std::string_view value);
    const ConversionRun::Link& resolveLink(std::string_view reference);

    DocumentWriter& out_;
    ConversionRun& run_;
    std::string base_;         // the BASE HREF made absolute; empty when none
    AnchorAttributes anchor_;  // the last anchor's, read into
    // What the run answered for the references not followed, by reference.
    struct ReferenceHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, ConversionRun::Link, ReferenceHash, std::equal_to<>>
        resolvedLinks_;
    ConversionRun::Link followedLink_;  // the run's answer for the last link followed
};

}  // namespace gtrx
