// Composing the HTML pages that the library makes of menus, overviews and
// articles in place of what the server sent.
#pragma once

#include <stdio.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trovel {

class Session;

// Writes a page to an open stream, which it does not own. Markup written
// through text() and format() has each line feed written as CR LF, as pages
// are text files; escaped() writes received text so that it reads as text.
class HtmlPage {
  public:
    explicit HtmlPage(FILE* out) : out_(out) {}

    void text(std::string_view markup);
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // text with "&", "<" and ">" written as character references.
    void escaped(std::string_view text);
    // A link target: bytes that cannot stand inside a quoted attribute value
    // (blanks, control characters, quotes, angle brackets) percent-encoded.
    void linkTarget(std::string_view target);

  private:
    FILE* out_;
};

// A new "trb" file beside target that is to take target's place: the rename
// stays within one file system and replaces target at once, so target is
// never lost. Removed again unless replaceTarget() succeeds.
class PageFile {
  public:
    explicit PageFile(std::string target);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // The open file, or nullptr when it could not be created.
    FILE* file() const { return file_; }
    const std::string& path() const { return path_; }

    // Closes the page and gives it target's name. False with error 20
    // (reported to session) when the page cannot be written or renamed;
    // target then stays as it was.
    bool replaceTarget(Session& session);

  private:
    std::string target_;
    std::string path_;
    FILE* file_ = nullptr;
};

// Replaces the received file at path with the page that write composes from
// it (write reads the open file). Returns the path the page was written under
// before it took the file's name; none, with error 20, when the file cannot
// be read whole or the page cannot be written, and the file then stays.
std::optional<std::string> ReplaceWithPage(
    Session& session, const char* path,
    const std::function<void(FILE* received, HtmlPage& page)>& write);

}  // namespace trovel
