// The one error type the program raises, and the kinds it carries.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

namespace gtrx {

// What went wrong. The numbers are stable: handlers map them to catalogue
// messages, and kinds without a name of their own are shown by number.
enum class ErrorKind : uint32_t {
    Cancelled = 0,  // the user cancelled; caught without a message
    OutOfMemory = 3,
    InvalidUrl = 9,
    FileOperation = 100,  // positioning, duplicating or closing a file
    FileOpen = 101,
    FileReopen = 103,
    FileLocked = 104,
    FileRead = 105,
    FileWrite = 106,
};

// A raised failure: its kind, the system error number (errno, 0 when none)
// and the file or URL it concerns (empty when none).
class Error : public std::exception {
  public:
    explicit Error(ErrorKind kind, int systemError = 0, std::string name = {});

    ErrorKind kind() const { return kind_; }
    int systemError() const { return systemError_; }
    const std::string& name() const { return name_; }

    // Whether a handler has shown the error already and passed it on, so
    // that an outer handler does not show it again.
    bool reported() const { return reported_; }
    void markReported() { reported_ = true; }

    // "kind N" followed by the name and the system error text when present.
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    ErrorKind kind_;
    int systemError_;
    std::string name_;
    std::string description_;
    bool reported_ = false;
};

// Runs body and returns its result; memory running out inside it is raised
// as Error(OutOfMemory), so handlers deal with one type.
template <class Body>
decltype(auto) WithMemoryErrors(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        throw Error(ErrorKind::OutOfMemory);
    }
}

}  // namespace gtrx
