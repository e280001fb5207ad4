// The data of an SMTP DATA command made from a message file as its bytes
// are read.
#pragma once

#include <string>
#include <string_view>

namespace trovel {

// Every line of the message that begins with "." gets another "." before it,
// so that no line of the message ends the data; the data then ends with CR
// LF "." CR LF (a message that does not end with a line end gets its CR LF
// first). Every other byte goes as it is.
class DotStuffing {
  public:
    // Appends the data for the next bytes of the message to out.
    void Take(std::string_view piece, std::string& out);
    // Appends the end of the data to out.
    void Finish(std::string& out) const;

  private:
    bool lineStart_ = true;  // the next byte begins a line
};

}  // namespace trovel
