// Any bytes as a Gopher menu or search answer: the line parser and the page
// writer must stay within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string_view>

#include "netlib/gopher_menu.h"
#include "netlib/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = fopen("/dev/null", "wb");
    FILE* menu = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!menu) {
        return 0;  // fmemopen refuses an empty buffer
    }
    trovel::HtmlPage page(sink);
    trovel::WriteMenuPage(menu, page, "fuzz.host");
    fclose(menu);
    trovel::ParseMenuLine(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
