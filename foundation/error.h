// The one error type the program raises: a failure that ends a run
// (status.h says when to raise and when to return a Status).
#pragma once

#include <exception>
#include <new>
#include <string>

#include "foundation/status.h"

namespace gtrx {

// A raised failure: its kind, the system error number (errno, 0 when none)
// and the file or URL it concerns (empty when none).
class Error : public std::exception {
  public:
    explicit Error(ErrorKind kind, int systemError = 0, std::string name = {});
    // Raises a failure that was returned; failure.ok() must be false.
    explicit Error(Status failure);

    ErrorKind kind() const { return status_.kind(); }
    int systemError() const { return status_.systemError(); }
    const std::string& name() const { return status_.subject(); }
    const Status& status() const { return status_; }

    // As Status::ToString.
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    Status status_;
    std::string description_;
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
