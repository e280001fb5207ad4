// The page of a news article: a short block of chosen header fields, a rule,
// and the body as preformatted text.
#pragma once

#include <stdio.h>

#include "netlib/html_page.h"

namespace trovel {

// Writes the page for the ARTICLE response read from article. A refused
// request (a status line not beginning with "2") gives a page holding that
// line.
void WriteArticlePage(FILE* article, HtmlPage& page);

}  // namespace trovel
