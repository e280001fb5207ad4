// HtmlConverter's handler of inline images.
#include "html/html_converter.h"
#include "html/tag_attributes.h"

namespace gtrx {

// An image stands in the text as its alternative text, written as document
// text so that its "<" and bytes beyond ASCII cannot break the flat file.
void HtmlConverter::handleImage(TagFlag flag, std::string_view text) {
    if (flag != TagFlag::Start) {
        return;
    }
    ImageAttributes image = ReadImage(text);
    writeDocumentText(image.alternativeText.value_or(""));
    writer_.writeText("\r\n");
}

}  // namespace gtrx
