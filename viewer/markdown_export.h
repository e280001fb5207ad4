// gtxview --export markdown: the whole infobase as one Markdown document, as
// language-model tools and static-site generators take it in.
#pragma once

#include <ostream>

#include "flatfile/flat_file_model.h"

namespace gtrx {

// Writes model as Markdown: a level-1 heading per page with its URL below
// it, the page's headings a level deeper, paragraphs with bold, italic and
// code spans, lists, code blocks fenced with their indentation, tab-parted
// rows as tables, images by their files' names, and jump links to the
// infobase's own destinations as links to anchors placed where those
// destinations stand (links that lead out of it as their text alone).
void ExportMarkdown(const FlatFileModel& model, std::ostream& out);

}  // namespace gtrx
