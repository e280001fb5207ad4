// What a person types as a start URL, made into one.
#pragma once

#include <string>

namespace gtrx {

// A URL the parser takes stays as it is. A path that begins with "/" or "~/"
// (home is the folder "~" stands for) becomes a file URL, and so does the
// name of a local file that exists; a host name, with or without a port and
// a path after it ("www.example.org/docs/"), becomes an http URL. Anything
// else comes back unchanged, for the parser to refuse.
std::string CompleteStartUrl(const std::string& text, const std::string& home);

// "file://localhost" and the absolute path of the regular file that path
// names; empty when it names none.
std::string LocalFileUrl(const std::string& path);

}  // namespace gtrx
