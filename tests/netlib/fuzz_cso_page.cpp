// Any bytes as a CSO response: the line and field parsers and the page
// writer must stay within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <optional>
#include <string_view>

#include "netlib/cso_page.h"
#include "netlib/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = fopen("/dev/null", "wb");
    FILE* response = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!response) {
        return 0;  // fmemopen refuses an empty buffer
    }
    trovel::HtmlPage page(sink);
    trovel::WriteCsoPage(response, page, "fuzz query");
    fclose(response);
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (std::optional<trovel::CsoField> field = trovel::ParseCsoField(line)) {
        trovel::CsoFieldLabel(field->name);
    }
    return 0;
}
