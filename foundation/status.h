// How the program fails: one vocabulary for every layer above the network
// library.
//
// The rule. A function that can fail in an expected way (a file that cannot
// be opened or written, a server that does not answer, input that is not what
// it should be) returns a Status, or a Result<T> when it also gives a value.
// Its caller tests it, and handles it or passes it on; the failure is shown
// to the person once, where it is handled. Exceptions (Error, error.h) are
// only for what ends a run (out of memory, the output that cannot be
// written, the person's Cancel); each front-end catches them once. Nothing is
// thrown across the network library's C interface, whose failures are error
// ids (netlib/errors.h).
//
// Who shows a failure: the one that handles it. A function that shows a
// failure itself (the run, through its log and boxes) does not raise it; it
// returns, with a Status when its caller must know that it failed, and its
// contract says that the failure is shown already. So a raised Error has
// been shown by no one, and the handler that catches it shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
    NotAFlatFile = 120,  // a file that is read as one and is none
};

// Success, or a failure: its kind, the system error number behind it (errno,
// 0 when none) and its subject, the file or URL it concerns (empty when
// none).
class [[nodiscard]] Status {
  public:
    Status() = default;
    explicit Status(ErrorKind kind, int systemError = 0, std::string subject = {})
        : kind_(kind), systemError_(systemError), subject_(std::move(subject)) {}

    // A failure worded for the person where it was found, by the layers that
    // show failures without the message catalogue (the flat file's reader,
    // the search index, the viewer): message is shown as it stands.
    static Status Worded(ErrorKind kind, std::string message, int systemError = 0,
                         std::string subject = {});

    bool ok() const { return !kind_; }
    // The kind of a failure; ok() must be false.
    ErrorKind kind() const { return *kind_; }
    int systemError() const { return systemError_; }
    const std::string& subject() const { return subject_; }
    // The person's words for a worded failure, else empty.
    const std::string& message() const { return message_; }

    // "ok", or "error kind N" followed by the subject and the system error's
    // text when there are any: for traces and tests, not for the person (the
    // message catalogue words failures for them).
    std::string ToString() const;

  private:
    std::optional<ErrorKind> kind_;
    int systemError_ = 0;
    std::string subject_;
    std::string message_;
};

// A value, or the failure that left none.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    // failure.ok() must be false.
    Result(Status failure) : status_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    // Ok when there is a value.
    const Status& status() const { return status_; }
    // The value; ok() must be true.
    T& value() { return *value_; }
    const T& value() const { return *value_; }

  private:
    Status status_;
    std::optional<T> value_;
};

}  // namespace gtrx
