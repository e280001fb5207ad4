// gtxview --export markdown of a small infobase that holds every code.
#include "viewer/markdown_export.h"

#include <gtest/gtest.h>

#include <sstream>

#include "flatfile/flat_file_reader.h"

namespace gtrx {
namespace {

// Compares the whole output as one string, so blank lines and trailing spaces count as much as the
// text.
TEST(MarkdownExportTest, WritesEveryCodeAsMarkdown) {
    std::unique_ptr<FlatFileModel> model = ParseFlatFile(
        "<CM>\r\n** header **\r\n</CM>\r\n<DI:\"default.def\">\r\n<RD>"
        "<RD:Title><NT:1.00000,0.50000>http://h/a.html<CR>URL ID: 00001#</NT>"
        "<JD:\"00001#\">Guide <CH:8212> one\r\n"
        "<RD><RD:\"Heading 1\">Guide <CH:8212> one\r\n"
        "<RD><RD:\"Heading 2\"><JD:\"00001#use\">Use it\r\n"
        "<RD>Plain <BD+>bold<BD-> <IT+>italic<IT-> <FD:\"Code Example\">x_y</FD:\"Code Example\">"
        " a*b<CR>next line; see <JL:Jump,\"00002#\">page two<EL>, "
        "<JL:Jump,\"00009#\">gone<EL> and <PL:Program,\"/usr/bin/xdg-open http://o/\">out<EL>."
        "<RD><HR><IN:0.50000,0.00000,-0.25000><FT:Symbol,SR,SY>\xB7<FT><TB>first item"
        "<HR><IN:1.00000,0.00000,-0.25000><FT:Symbol,SR,SY>\xB7<FT><TB>inner item"
        "<HR><IN:0.50000,0.00000,-0.25000>2.<TB>numbered"
        "<RD><LW:22.00000><FT:Courier New,SR><PT:10>def f():<CR>    return 1<CR><CR>"
        "    # done<CR>"
        "<RD><BD+>Name<BD-><TB><BD+>Value<BD-><CR>pi<TB>3.14<CR>e<TB>2.72<CR>"
        "<RD><PS:\"Separator - Top\"><HR><PS:\"Separator - Bottom\">"
        "<RD><OB:\"00001#logo.gif\",Bitmap>"
        "<RD><RD:Title><NT:1.00000,0.50000>http://h/b.html<CR>URL ID: 00002#</NT>"
        "<JD:\"00002#\">Page two\r\n<RD>Back to <JL:Jump,\"00001#use\">use<EL>.\r\n");
    // The image code names only an object; its file comes from this definition, which must be in
    // the model before the export. The link keeps the file name without its directory, so
    // "/out/_P123456.IMG" becomes "_P123456.IMG".
    model->addObjectDefinition({"00001#logo.gif", "/out/_P123456.IMG", "", false, true});
    std::ostringstream out;
    ExportMarkdown(*model, out);
    // "Heading 1" repeats the title and is left out, while "Heading 2" becomes "###". A
    // destination such as "00001#use" turns into the anchor "d-00001-use". The jump to "00009#"
    // has no destination in this infobase, so its text stays without a link, as does the program
    // link's. Tabbed lines become a table with the first line as its head, and an indent of 1.0
    // nests a list item by four blanks.
    EXPECT_EQ(out.str(),
              "# Guide \u2014 one\n\n"
              "<http://h/a.html>\n\n"
              "<a id=\"d-00001-\"></a>\n\n"
              "<a id=\"d-00001-use\"></a>\n\n"
              "### Use it\n\n"
              "Plain **bold** *italic* `x_y` a\\*b  \n"
              "next line; see [page two](#d-00002-), gone and out.\n\n"
              "- first item\n\n"
              "    - inner item\n\n"
              "2. numbered\n\n"
              "```\ndef f():\n    return 1\n\n    # done\n```\n\n"
              "| **Name** | **Value** |\n| --- | --- |\n| pi | 3.14 |\n| e | 2.72 |\n\n"
              "---\n\n"
              "![](_P123456.IMG)\n\n"
              "# Page two\n\n"
              "<http://h/b.html>\n\n"
              "<a id=\"d-00002-\"></a>\n\n"
              "Back to [use](#d-00001-use).\n\n");
}

}  // namespace
}  // namespace gtrx
