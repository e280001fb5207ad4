/*
 * Checks how the tokenizer cuts a document into text, tags and references, mostly by comparing the
 * complete token list of a small input. Tokenize drives a tokenizer over bytes in memory: start()
 * comes first, then next() until it returns false, and each token is copied before the next call,
 * because its text lies in a buffer that is refilled. Long inputs go through Joined, which puts
 * the pieces together again, so that a byte lost or doubled at a cut or a refill shows.
 */
#include "html/html_tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "html/utf8.h"

namespace gtrx {
namespace {

// A token that owns its text and so stays valid after the tokenizer has moved on or is gone.
struct Seen {
    ElementKind kind;
    TagFlag endFlag;
    std::string text;

    // Compares kind, flag and text member by member; the comparison of whole vectors of tokens in
    // EXPECT_EQ rests on it.
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Seen.
// Without it a failed comparison would print raw bytes instead of the token.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{" << static_cast<int>(seen.kind) << ", " << static_cast<int>(seen.endFlag) << ", \""
         << seen.text << "\"}";
}

Seen Text(std::string text) {
    return {ElementKind::Text, TagFlag::NotTag, std::move(text)};
}

class HtmlTokenizerTest : public ::testing::Test {
  protected:
    // Every token of bytes, in order.
    std::vector<Seen> Tokenize(const std::string& bytes) {
        // The tokenizer reads from input, so input is declared first and outlives it. No character
        // set is passed, which leaves the tokenizer to judge the bytes itself.
        MemorySource input(bytes);
        HtmlTokenizer tokenizer(input);
        std::vector<Seen> seen;
        // False means that there is nothing to read, as for an empty input; the list is then
        // empty.
        if (!tokenizer.start()) {
            return seen;
        }
        while (tokenizer.next()) {
            const HtmlToken& token = tokenizer.current();
            seen.push_back({token.kind, token.endFlag, std::string(tokenizer.text())});
        }
        // The end is lasting: another call after the last token must not bring up a token again.
        EXPECT_FALSE(tokenizer.next());
        return seen;
    }
};

TEST_F(HtmlTokenizerTest, CutsTextTagsAndReferences) {
    struct Case {
        std::string input;
        std::vector<Seen> tokens;
    };
    // One run of text may be several tokens, as "&", ";", ">" and "<" outside quotes each begin a
    // new one: "a;b" gives "a" and ";b", but inside double quotes it stays whole. A reference
    // takes the longest known name, so "&notit;" is "&not" followed by the text "it". White space
    // inside a tag shrinks to one space. The CDATA section is skipped only to its first ">", which
    // leaves " y ]]" as text.
    const Case cases[] = {
        {"<!-- a -- b -->x", {Text("x")}},
        {"<!---->x", {Text("x")}},
        {"<!-- a --><!-- b -->x", {Text("x")}},
        {"AT&T rocks<BR>",
         {Text("AT"), Text("&T rocks"), {ElementKind::Br, TagFlag::Start, "<BR>"}}},
        // "&" begins a reference only before a known name or "#" and a number.
        {"&T;", {Text("&T"), Text(";")}},
        {"AT&T</p>", {Text("AT"), Text("&T"), {ElementKind::P, TagFlag::End, "</p>"}}},
        {"&copy 2024 &notit; &#x41 &#;",
         {{ElementKind::Entity, TagFlag::NotTag, "&copy"},
          Text(" 2024 "),
          {ElementKind::Entity, TagFlag::NotTag, "&not"},
          Text("it"),
          Text("; "),
          {ElementKind::Entity, TagFlag::NotTag, "&#x41"},
          Text(" "),
          Text("&#"),
          Text(";")}},
        {"a;b", {Text("a"), Text(";b")}},
        {"say \"a;b\" now", {Text("say \"a;b\" now")}},
        {"<P>\r\nText", {{ElementKind::P, TagFlag::Start, "<P>"}, Text("Text")}},
        {"</UL >", {{ElementKind::Ul, TagFlag::End, "</UL >"}}},
        {"<a\nhref=x\r\n\tb>", {{ElementKind::Anchor, TagFlag::Start, "<a href=x b>"}}},
        // Tags are matched by their whole name, with or without attributes.
        {"<P ALIGN=CENTER>", {{ElementKind::P, TagFlag::Start, "<P ALIGN=CENTER>"}}},
        {"<b id=y><br/></P\n>",
         {{ElementKind::B, TagFlag::Start, "<b id=y>"},
          {ElementKind::Br, TagFlag::Start, "<br/>"},
          {ElementKind::P, TagFlag::End, "</P >"}}},
        {"<EMBED><TTY><Bx>",
         {{ElementKind::None, TagFlag::Start, "<EMBED>"},
          {ElementKind::None, TagFlag::Start, "<TTY>"},
          {ElementKind::None, TagFlag::Start, "<Bx>"}}},
        // Only ">" ends a tag: ";" and "&" in its values do not.
        {"<a href='x;y&amp;z'>t",
         {{ElementKind::Anchor, TagFlag::Start, "<a href='x;y&amp;z'>"}, Text("t")}},
        {"<a href=q?a=1&b=2>", {{ElementKind::Anchor, TagFlag::Start, "<a href=q?a=1&b=2>"}}},
        // A "<" that opens no tag is text.
        {"a < b", {Text("a "), Text("< b")}},
        {"1<2", {Text("1"), Text("<2")}},
        {"<", {Text("<")}},
        // Markup declarations and processing instructions are skipped.
        {"<!DOCTYPE html><?xml version=\"1.0\"?>x", {Text("x")}},
        {"<![CDATA[ x > y ]]>z", {Text(" y ]]"), Text(">z")}},
        {"</!-- x>", {{ElementKind::Comment, TagFlag::End, "</!-- x>"}}},
        // A quoted value may hold ">"; a quote opens a value only after "=".
        {"<IMG SRC=\"a>b.gif\" alt='x > y'>t",
         {{ElementKind::Img, TagFlag::Start, "<IMG SRC=\"a>b.gif\" alt='x > y'>"}, Text("t")}},
        {"<P class=a\"b>c", {{ElementKind::P, TagFlag::Start, "<P class=a\"b>"}, Text("c")}},
        {"<A TITLE=\"x<B>y\">",
         {{ElementKind::Anchor, TagFlag::Start, "<A TITLE=\"x"},
          {ElementKind::B, TagFlag::Start, "<B>"},
          Text("y\""),
          Text(">")}},
        {"x > y", {Text("x "), Text("> y")}},
        {"<B", {{ElementKind::B, TagFlag::Start, "<B"}}},
        {"&amp;&lt;",
         {{ElementKind::Entity, TagFlag::NotTag, "&amp;"},
          {ElementKind::Entity, TagFlag::NotTag, "&lt;"}}},
        // Line ends after a block element are layout; after other tags and
        // references, text.
        {"&amp;\r\nx", {{ElementKind::Entity, TagFlag::NotTag, "&amp;"}, Text("\r\nx")}},
        {"<B>\nx</UL>\ny",
         {{ElementKind::B, TagFlag::Start, "<B>"},
          Text("\nx"),
          {ElementKind::Ul, TagFlag::End, "</UL>"},
          Text("y")}},
        // A reference or tag interrupted by "<" leaves it to the next tag.
        {"&eacute<B>",
         {{ElementKind::Entity, TagFlag::NotTag, "&eacute"},
          {ElementKind::B, TagFlag::Start, "<B>"}}},
        {"<A HREF=x<B>y",
         {{ElementKind::Anchor, TagFlag::Start, "<A HREF=x"},
          {ElementKind::B, TagFlag::Start, "<B>"},
          Text("y")}},
        {"a b&c d;", {Text("a b"), Text("&c d"), Text(";")}},
        // Without a character set, bytes that are no UTF-8 are read as Windows-1252.
        {std::string("\xE9t\xE9\x00x", 5), {Text(std::string("\xC3\xA9t\xC3\xA9\x00x", 7))}},
    };
    // The last case has a NUL byte and so an explicit length: 5 bytes go in and 7 come out,
    // because each E9 becomes the two bytes C3 A9 in UTF-8.
    for (const Case& c : cases) {
        EXPECT_EQ(Tokenize(c.input), c.tokens) << c.input;
    }
}

// Only the start and end tags come out. The "<b" and the "</p>" inside the script must not be
// taken for tags, so only the element's own end tag, in either case and with space before its ">",
// stops the skipping.
TEST_F(HtmlTokenizerTest, ScriptsAndStyleSheetsAreSkippedToTheirEndTag) {
    EXPECT_EQ(Tokenize("<SCRIPT>if (a<b && c) x = \"</p>\";</SCRIPT >y<style>p > a {}</Style>"),
              (std::vector<Seen>{{ElementKind::Script, TagFlag::Start, "<SCRIPT>"},
                                 {ElementKind::Script, TagFlag::End, "</SCRIPT >"},
                                 Text("y"),
                                 {ElementKind::Style, TagFlag::Start, "<style>"},
                                 {ElementKind::Style, TagFlag::End, "</Style>"}}));
    EXPECT_EQ(Tokenize("<script src=x.js></script><b>"),
              (std::vector<Seen>{{ElementKind::Script, TagFlag::Start, "<script src=x.js>"},
                                 {ElementKind::Script, TagFlag::End, "</script>"},
                                 {ElementKind::B, TagFlag::Start, "<b>"}}));
    // Without an end tag the rest of the file belongs to the script, and the B tag is lost with
    // it.
    EXPECT_EQ(Tokenize("<script>never closed <b>"),
              (std::vector<Seen>{{ElementKind::Script, TagFlag::Start, "<script>"}}));
}

// Code that reads tokens must put up with one that has no text and is no tag. It appears when a
// comment is the last thing in the file, even a comment that is properly closed.
TEST_F(HtmlTokenizerTest, FileEndingInsideACommentGivesOneEmptyToken) {
    EXPECT_EQ(Tokenize("<!-- never closed"),
              (std::vector<Seen>{Seen{ElementKind::None, TagFlag::NotTag, ""}}));
    EXPECT_EQ(Tokenize("x<!-- y -->"),
              (std::vector<Seen>{Text("x"), Seen{ElementKind::None, TagFlag::NotTag, ""}}));
}

TEST_F(HtmlTokenizerTest, EmptyFileYieldsNoToken) {
    EXPECT_TRUE(Tokenize("").empty());
}

// Two calls of next() are needed: after the first, the P tag is still the current token.
TEST_F(HtmlTokenizerTest, RemembersThePreviousToken) {
    MemorySource input("<P>x");
    HtmlTokenizer tokenizer(input);
    ASSERT_TRUE(tokenizer.start());
    ASSERT_TRUE(tokenizer.next());
    ASSERT_TRUE(tokenizer.next());
    EXPECT_EQ(tokenizer.previous().kind, ElementKind::P);
    EXPECT_EQ(tokenizer.current().kind, ElementKind::Text);
}

// Also checks that each token is text and within the capacity, so callers need to compare only the
// result with their input.
std::string Joined(const std::vector<Seen>& tokens) {
    std::string all;
    for (const Seen& token : tokens) {
        EXPECT_EQ(token.kind, ElementKind::Text);
        EXPECT_LE(token.text.size(), HtmlTokenizer::kTextCapacity);
        all += token.text;
    }
    return all;
}

TEST_F(HtmlTokenizerTest, LongTextRunIsSplitAfterWhiteSpaceWithoutLoss) {
    std::string words;
    while (words.size() < 5000) {
        // The number in each word is its own offset, so no two words are alike and a piece lost,
        // repeated or moved changes the result. It begins "word0", a line end, then "word6" and a
        // space; a line end follows when the offset is a multiple of 7, so both kinds of white
        // space occur.
        words += "word" + std::to_string(words.size()) + (words.size() % 7 ? " " : "\n");
    }
    std::vector<Seen> tokens = Tokenize(words);
    ASSERT_GT(tokens.size(), 4u);
    EXPECT_EQ(Joined(tokens), words);
    // The last token is left out, as it ends with the input and not at a cut.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        char last = tokens[i].text.back();
        EXPECT_TRUE(last == ' ' || last == '\n') << i;
    }
}

TEST_F(HtmlTokenizerTest, LongRunWithoutWhiteSpaceIsSplitAtCapacity) {
    std::string run(2000, 'x');
    std::vector<Seen> tokens = Tokenize(run);
    // With no white space to cut after, the first token is filled to the last byte and the second
    // takes the rest.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text.size(), HtmlTokenizer::kTextCapacity);
    EXPECT_EQ(Joined(tokens), run);
}

TEST_F(HtmlTokenizerTest, LongRunIsNeverCutInsideACharacter) {
    // Each pad shifts the characters by one byte against the capacity, so that the cuts fall at
    // different places in the repeating nine bytes.
    for (size_t pad : {0u, 1u, 2u}) {
        std::string run = std::string(pad, 'x');
        while (run.size() < 3000) {
            run += "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80";  // two, three and four bytes
        }
        std::vector<Seen> tokens = Tokenize(run);
        ASSERT_GT(tokens.size(), 2u);
        EXPECT_EQ(Joined(tokens), run);
        for (const Seen& token : tokens) {
            // A cut inside a character would leave a continuation byte at the front of the next
            // token.
            EXPECT_FALSE(IsUtf8Continuation(token.text[0])) << pad;
        }
    }
}

TEST_F(HtmlTokenizerTest, LongRunKeepsItsQuotesAndAmpersands) {
    // With "&x " in front, 1024 bytes come before the opening quote, and the quoted text is too
    // long for one token. That the text is inside quotes must be remembered across the cuts:
    // "&amp;" there stays text, and Joined would report it if it came out as a reference.
    std::string run = std::string(1020, 'a') + " \"" + std::string(1500, 'b') + " &amp; c\" d";
    std::vector<Seen> tokens = Tokenize("&x " + run);
    EXPECT_EQ(Joined(tokens), "&x " + run);
}

// The cut falls within the quoted value, so the token ends without a ">". What is left of the tag
// is read and dropped up to its real end; otherwise the remaining letters would show up as text
// before "after".
TEST_F(HtmlTokenizerTest, OverlongTagIsCutAndTheRestDropped) {
    std::string tag = "<A HREF=\"" + std::string(2000, 'u') + "\">";
    std::vector<Seen> tokens = Tokenize(tag + "after");
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind, ElementKind::Anchor);
    EXPECT_EQ(tokens[0].text.size(), HtmlTokenizer::kTextCapacity);
    EXPECT_EQ(tokens[1], Text("after"));
}

// Tokens are handed out where they lie in the reader's buffer, which is
// refilled every 16 KiB of input: a token read across a refill must come out
// whole, and one cut at capacity must keep its first bytes.
TEST_F(HtmlTokenizerTest, TokensAcrossARefillComeOutWhole) {
    struct Case {
        std::string source;
        Seen token;
    };
    const std::string longName = std::string(2000, 'u');
    const Case cases[] = {
        {"<A\nHREF=\"#x\"\t>", {ElementKind::Anchor, TagFlag::Start, "<A HREF=\"#x\">"}},
        {"&amp;", {ElementKind::Entity, TagFlag::NotTag, "&amp;"}},
        {"<P " + longName + ">",
         {ElementKind::P, TagFlag::Start,
          ("<P " + longName).substr(0, HtmlTokenizer::kTextCapacity)}},
        {"&CounterClockwiseContourIntegral;",
         {ElementKind::Entity, TagFlag::NotTag, "&CounterClockwiseContourIntegral;"}},
        {"<A TITLE=\"a>b\">", {ElementKind::Anchor, TagFlag::Start, "<A TITLE=\"a>b\">"}},
    };
    for (const Case& c : cases) {
        // The sizes lie around 16384 bytes (16 KiB) and one byte before twice that. With 16380,
        // four bytes of the token fall before the refill, so "&amp;" is parted from its ";"; with
        // 16383 only the first byte does, and with 16384 the token begins exactly there.
        for (size_t before : {16380u, 16383u, 16384u, 16386u, 32767u}) {
            std::string words;
            while (words.size() < before) {
                words += "w" + std::to_string(words.size()) + ' ';
            }
            // The loop may overshoot, so this only trims the words to the exact length; the fill
            // letter is not used.
            words.resize(before, 'v');
            std::vector<Seen> tokens = Tokenize(words + c.source + "<P>z");
            ASSERT_GE(tokens.size(), 4u);
            // The source is followed by a P tag and "z", so its token is the third from the end,
            // and everything before it must be the words.
            EXPECT_EQ(tokens[tokens.size() - 3], c.token) << before;
            std::vector<Seen> text(tokens.begin(), tokens.end() - 3);
            EXPECT_EQ(Joined(text), words) << before;
        }
    }
}

TEST_F(HtmlTokenizerTest, CommentsAcrossTheReadBufferAreSkipped) {
    // Puts "<!--" and "-->" across the reader's 64 KiB buffer boundary.
    for (size_t pad : {65533u, 65534u, 65535u, 65536u}) {
        // With 65533 spaces the comment's opening is parted after three of its four bytes, with
        // 65534 after two and with 65535 after one; with 65536 it begins right at the boundary.
        // The 70000 letters carry the input over the next boundary, at 131072, before the second
        // comment comes.
        std::string bytes =
            std::string(pad, ' ') + "<!-- c -->x" + std::string(70000, 'y') + "<!-- d -->z";
        std::vector<Seen> tokens = Tokenize(bytes);
        std::string all;
        for (const Seen& token : tokens) {
            all += token.text;
        }
        // The texts are joined whatever their kind, so a piece of a comment that slipped through
        // as any token would show here.
        EXPECT_EQ(all, std::string(pad, ' ') + "x" + std::string(70000, 'y') + "z") << pad;
    }
}

}  // namespace
}  // namespace gtrx
