// The inline images a fetched HTML document will ask for, read before its
// conversion, so that they can be fetched ahead of it.
#pragma once

#include <string>
#include <vector>

namespace gtrx {

// The absolute URLs of the inline images (IMG elements) of the HTML document
// in file, whose URL is url, in the order they stand, resolved as its
// conversion resolves them: the fragment dropped, against the document's
// first BASE when it has one. A file that cannot be read gives what was read
// of it. Pure: any thread may call it.
std::vector<std::string> InlineImageUrls(const std::string& file, const std::string& url);

}  // namespace gtrx
