// Any bytes as a news server's reply line or ARTICLE response: the reply
// parsers and the article page writer must stay within their buffers, and
// a GROUP reply that parses must give article numbers that are not negative.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <cstdlib>
#include <string_view>

#include "netlib/command_reply.h"
#include "netlib/html_page.h"
#include "netlib/nntp_article.h"
#include "netlib/nntp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view line = trovel::ReplyLine(text);
    trovel::ReplyAccepted(line, "200");
    if (auto group = trovel::ParseGroupReply(line)) {
        if (group->count < 0 || group->first < 0 || group->last < 0 || group->group.empty()) {
            std::abort();
        }
    }

    static FILE* sink = fopen("/dev/null", "wb");
    FILE* article = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!article) {
        return 0;  // fmemopen refuses an empty buffer
    }
    trovel::HtmlPage page(sink);
    trovel::WriteArticlePage(article, page);
    fclose(article);
    return 0;
}
