// Results in tests: the value, or why there is none, in one expression.
#pragma once

#include <string>
#include <utility>

#include "foundation/status.h"

namespace gtrx::test {

// The value of result, or T{} with error set to the failure's words, so that
// a test compares the value and prints why it is missing.
template <class T>
T ValueOr(Result<T> result, std::string& error) {
    if (!result.ok()) {
        error = result.status().message();
        return T{};
    }
    return std::move(result.value());
}

}  // namespace gtrx::test
