// Feeds arbitrary bytes to the tokenizer from memory and checks what every
// token must be: text within its capacity, a tag that begins with "<" and
// ends no later than its ">", a reference that begins with "&", and no
// token after the input has ended.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "html/document_source.h"
#include "html/html_tokenizer.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

// The first byte picks the character set; the rest is the document.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static const gtrx::Charset kCharsets[] = {
        {gtrx::Encoding::Utf8, ""},
        {gtrx::Encoding::Windows1252, ""},
        {gtrx::Encoding::Utf16LittleEndian, ""},
        {gtrx::Encoding::Other, "SHIFT_JIS"},
    };
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    gtrx::MemorySource source(bytes);
    gtrx::HtmlTokenizer tokenizer(source, kCharsets[data[0] % std::size(kCharsets)]);
    if (!tokenizer.start()) {
        return 0;  // nothing decoded (no bytes, or a byte-order mark alone)
    }
    bool preformatted = false;
    while (tokenizer.next()) {
        const gtrx::HtmlToken& token = tokenizer.current();
        std::string_view text = tokenizer.text();
        Check(text.size() <= gtrx::HtmlTokenizer::kTextCapacity);
        if (token.endFlag != gtrx::TagFlag::NotTag) {
            Check(text.starts_with("<"));
            size_t end = text.find('>');
            Check(end == std::string_view::npos || end == text.size() - 1 ||
                  text.find_first_of("\"'") < end);
        } else if (token.kind == gtrx::ElementKind::Entity) {
            Check(text.starts_with("&") && text.size() > 1);
        }
        // Switching preformatted text on and off as PRE would.
        if (token.kind == gtrx::ElementKind::Pre) {
            preformatted = token.endFlag == gtrx::TagFlag::Start;
            tokenizer.setPreformatted(preformatted);
        }
    }
    Check(!tokenizer.next());
    return 0;
}
