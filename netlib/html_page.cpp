#include "netlib/html_page.h"

#include <stdarg.h>
#include <unistd.h>

#include <utility>

#include "netlib/errors.h"
#include "netlib/reporting.h"
#include "netlib/text_helpers.h"
#include "platform/temp_file.h"

namespace trovel {

// Callers pass bare line feeds: a CR LF in markup would come out as CR CR LF.
void HtmlPage::text(std::string_view markup) {
    for (char c : markup) {
        if (c == '\n') {
            putc('\r', out_);
        }
        putc(c, out_);
    }
}

void HtmlPage::format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf, which only measures, uses up arguments, so the second needs its own
    // copy.
    va_list copy;
    va_copy(copy, arguments);
    int length = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length > 0) {
        // The extra byte holds the terminating NUL that vsnprintf writes; pop_back() drops it so
        // that it never reaches the page.
        std::string markup(static_cast<size_t>(length) + 1, '\0');
        vsnprintf(markup.data(), markup.size(), format, copy);
        markup.pop_back();
        text(markup);
    }
    va_end(copy);
}

void HtmlPage::escaped(std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                fputs("&amp;", out_);
                break;
            case '<':
                fputs("&lt;", out_);
                break;
            case '>':
                fputs("&gt;", out_);
                break;
            default:
                putc(c, out_);
        }
    }
}

// "%" passes unchanged, so sequences already encoded are not encoded twice.
void HtmlPage::linkTarget(std::string_view target) {
    std::string encoded = PercentEncoded(target, [](unsigned char byte) {
        return byte <= ' ' || byte == 0x7f || byte == '"' || byte == '<' || byte == '>';
    });
    fwrite(encoded.data(), 1, encoded.size(), out_);
}

// The page is written through the descriptor that created it: its name is
// never opened again, so nothing put in its place is written to.
PageFile::PageFile(std::string target) : target_(std::move(target)) {
    int fd = platform::OpenNewTempFileBeside(target_, "trb", &path_);
    if (fd < 0) {
        path_.clear();
    } else if (!(file_ = fdopen(fd, "wb"))) {
        close(fd);
    }
}

PageFile::~PageFile() {
    if (file_) {
        fclose(file_);
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
    }
}

bool PageFile::replaceTarget(Session& session) {
    bool written = file_ && !ferror(file_);
    if (file_ && fclose(file_) != 0) {
        written = false;
    }
    file_ = nullptr;
    if (!written) {
        return ReportError(session, kErrTempFile);
    }
    if (rename(path_.c_str(), target_.c_str()) != 0) {
        return ReportError(session, kErrTempFile);
    }
    path_.clear();
    return true;
}

std::optional<std::string> ReplaceWithPage(
    Session& session, const char* path,
    const std::function<void(FILE* received, HtmlPage& page)>& write) {
    FILE* received = fopen(path, "rb");
    if (!received) {
        ReportError(session, kErrTempFile);
        return std::nullopt;
    }
    PageFile page(path);
    bool readWhole = true;
    if (page.file()) {
        HtmlPage html(page.file());
        write(received, html);
        readWhole = !ferror(received);
    }
    fclose(received);
    std::string pagePath = page.path();
    if (!readWhole) {
        ReportError(session, kErrTempFile);
        return std::nullopt;
    }
    if (!page.replaceTarget(session)) {
        return std::nullopt;
    }
    return pagePath;
}

}  // namespace trovel
