// Any bytes as the response to XOVER: the overview line parser and the page
// writer must stay within their buffers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string_view>

#include "netlib/html_page.h"
#include "netlib/nntp_overview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* sink = fopen("/dev/null", "wb");
    FILE* overview = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!overview) {
        return 0;  // fmemopen refuses an empty buffer
    }
    trovel::HtmlPage page(sink);
    trovel::WriteOverviewPage(overview, page, "fuzz.group", {true, true});
    fclose(overview);
    trovel::ParseOverviewLine(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
