// The match form of texts, finding keys in sheet texts, and recognising the
// lines that verify reads.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "verify/markdown_lines.h"
#include "verify/match_text.h"
#include "verify_lines.h"

namespace {

// The buffer is static and reused, so the store.length bytes are copied out before the next call
// writes over them.
std::string MatchForm(const std::string& text, bool keepBreaks) {
  static char buffer[4096];
  TextStore store;
  StartTextStore(&store, buffer, sizeof buffer);
  AppendMatchForm(&store, text.data(), text.size(), keepBreaks);
  return std::string(store.data, store.length);
}

// Works as MatchForm does, but on HTML, through AppendVisibleMatchForm, with its own static
// buffer.
std::string VisibleMatchForm(const std::string& html) {
  static char buffer[4096];
  TextStore store;
  StartTextStore(&store, buffer, sizeof buffer);
  AppendVisibleMatchForm(&store, html.data(), html.size());
  return std::string(store.data, store.length);
}

// The piece points into line's own bytes, so line must outlive it; each call here passes a case's
// string, which does.
LinePiece Piece(const std::string& line) { return LinePiece{line.data(), line.size(), true, true, 0}; }

TEST(VerifyMatchForm, OneGapForWhiteSpaceAndPlainPunctuation) {
  struct Case {
    const char* text;
    bool keepBreaks;
    const char* form;
  };
  // Leading gaps are dropped. Any run of spaces, tabs or no-break spaces becomes one space. With
  // keepBreaks, a run of line breaks and the spaces around them becomes one "\n": "a \r\n\r\n
  // b\fc" gives "a\nb\nc", with the form feed counting as a break. Without keepBreaks, a break
  // becomes one space. Zero-width characters vanish without a gap, emphasis marks go, typographic
  // quotes become ASCII, an en dash becomes two hyphens and an em dash three, and an invalid byte
  // is kept.
  const Case cases[] = {
      {"Header   2 / 5", true, "Header 2 / 5"},
      {"  Header\xC2\xA0\xC2\xA0 2\t/\t5", true, "Header 2 / 5"},  // no-break spaces, tabs
      {"\xE7\xAC\xAC\xE3\x80\x80" "1", true, "\xE7\xAC\xAC 1"},      // ideographic space
      {"a \r\n\r\n  b\fc", true, "a\nb\nc"},                         // a run of breaks is one
      {"a\r\n b", false, "a b"},
      {"zero\xE2\x80\x8Bwidth\xEF\xBB\xBF", true, "zerowidth"},
      {"**bold** _it_ `code` ~~gone~~", true, "bold it code gone"},
      {"\xEF\xAC\x81nd \xEF\xAC\x82ow", true, "find flow"},          // ligatures
      {"Intro\xE2\x80\xA6" "2", true, "Intro...2"},                   // one-character ellipsis
      {"\xE2\x80\x9Cquoted\xE2\x80\x9D it\xE2\x80\x99s \xE2\x80\x98" "a\xE2\x80\x99", true,
       "\"quoted\" it's 'a'"},
      {"notes \xE2\x80\x93 draft \xE2\x80\x94 v2", true, "notes -- draft --- v2"},  // en, em dash
      {"\xFF broken", true, "\xFF broken"},                            // stray bytes stay
  };
  // Each case's text is printed on failure, to tell the cases apart.
  for (const Case& c : cases) EXPECT_EQ(MatchForm(c.text, c.keepBreaks), c.form) << c.text;
}

TEST(VerifyMatchForm, VisibleTextOfHtmlDropsTagsAndDecodesReferences) {
  struct Case {
    const char* html;
    const char* form;
  };
  // Tags and comments are dropped, and gaps at either end are trimmed. Named references and
  // numeric ones, decimal or hex with either x, are decoded; &#12354; becomes three UTF-8 bytes.
  // Unknown names, bad hex and &#0; stay as written. A < followed by a space is text, while a tag
  // left open hides everything after it.
  const Case cases[] = {
      {"<div style=\"text-align: right\"><span style=\"font-size: 80%; color:black\">Guide&nbsp;&nbsp;&nbsp; 2 / 5</span></div>",
       "Guide 2 / 5"},
      {"<span> 2 / 5 </span>", "2 / 5"},  // no gap at either end
      {"A &amp; B &lt;C&gt; &quot;D&quot; &#65;&#x42;&#X43;", "A & B <C> \"D\" ABC"},
      {"&#12354;&#x3042;", "\xE3\x81\x82\xE3\x81\x82"},
      {"&unknown; &#xZZ; &#0; & alone", "&unknown; &#xZZ; &#0; & alone"},
      {"1 < 2 <b>bold</b> <!-- note -->x", "1 < 2 bold x"},
      {"<span unclosed", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleMatchForm(c.html), c.form) << c.html;
}

TEST(VerifyMatchForm, FindsKeysPastWhiteSpace) {
  struct Case {
    const char* sheet;
    const char* key;
    KeyEnd keyEnd;
    bool found;
    size_t start;
  };
  // Spaces and line breaks in the sheet are skipped while matching, so text wrapped in print still
  // matches from its first letter. A Number key is refused when a digit sits next to it, even
  // across a space, but a digit on the next line does not count. A letter before it is no bar
  // ("Page2/5" matches at 4). In "12/5\n2/5" the first is refused and the match is the second, at
  // 5. An Annotation key must be followed by a digit, past spaces and breaks.
  const Case cases[] = {
      {"Guide 2 / 5\nText", "Guide 2 / 5", KeyEnd::Number, true, 0},
      {"Gui\nde2/\n5", "Guide 2 / 5", KeyEnd::Number, true, 0},  // wrapped in print
      {"see 1 2/5", "2/5", KeyEnd::Number, false, 0},            // a digit before it
      {"2/5 5", "2 / 5", KeyEnd::Number, false, 0},              // a digit after it
      {"12/5\n2/5", "2/5", KeyEnd::Number, true, 5},
      {"x\n2/5\n1.First", "2/5", KeyEnd::Number, true, 2},       // the next line starts with a digit
      {"Page2/5", "2/5", KeyEnd::Number, true, 4},
      {"Chapter ...12", "Chapter...", KeyEnd::Annotation, true, 0},
      {"Chap ter...\n3", "Chapter ...", KeyEnd::Annotation, true, 0},
      {"Chapter...x", "Chapter...", KeyEnd::Annotation, false, 0},
      {"Chapter", "Chapter...", KeyEnd::Annotation, false, 0},
      {"", "2/5", KeyEnd::Number, false, 0},
  };
  for (const Case& c : cases) {
    // start is compared only when both the call and the case say a key was found.
    KeyMatch match = {0, 0};
    size_t length = strlen(c.sheet);
    bool found = FindKey(c.sheet, 0, 0, length, c.key, strlen(c.key), c.keyEnd, &match);
    EXPECT_EQ(found, c.found) << c.sheet << " / " << c.key;
    if (found && c.found) {
      EXPECT_EQ(match.start, c.start) << c.sheet;
    }
  }
}

// Number lines are whole lines of the sheet: body text that holds "2/3"
// is no candidate, and one spaced as the key is told from one that is not.
TEST(VerifyMatchForm, FindsWholeLinesAndTellsTheirSpacing) {
  struct Case {
    const char* sheet;
    const char* key;
    bool found;
    size_t start;
    bool exact;
  };
  // A match must fill whole lines, so body text holding 2/3, a line with more after the numbers,
  // or 12 / 3 all fail. The first whole line wins even when it is spaced unlike the key, which
  // gives exact false, as in "body\n2/3\n2 / 3" at 5. A break where the key has a space still
  // counts as exact; a break inside a word does not.
  const Case cases[] = {
      {"Text\n2 / 3\nMore", "2 / 3", true, 5, true},
      {"2 / 3", "2 / 3", true, 0, true},
      {"Mix 2/3 water\n2/3 water", "2 / 3", false, 0, false},  // pieces of longer lines
      {"2 / 3 water", "2 / 3", false, 0, false},
      {"file:///tmp/doc.html 2/3", "2 / 3", false, 0, false},  // a browser's footer line
      {"body\n2/3\n2 / 3", "2 / 3", true, 5, false},           // the first, spaced otherwise
      {"Guide\n2 / 3", "Guide 2 / 3", true, 0, true},           // broken where the key has a gap
      {"Gui\nde 2 / 3", "Guide 2 / 3", true, 0, false},
      {"12 / 3\n", "2 / 3", false, 0, false},
      {"", "2 / 3", false, 0, false},
  };
  for (const Case& c : cases) {
    LineMatch match = {0, 0, false};
    size_t length = strlen(c.sheet);
    bool found = FindLine(c.sheet, 0, 0, length, c.key, strlen(c.key), &match);
    EXPECT_EQ(found, c.found) << c.sheet << " / " << c.key;
    if (!found || !c.found) continue;
    EXPECT_EQ(match.start, c.start) << c.sheet;
    EXPECT_EQ(match.exact, c.exact) << c.sheet;
    // The match ends at a line break or at the sheet's end, never partway through a line.
    EXPECT_TRUE(match.end == length || c.sheet[match.end] == '\n') << c.sheet;
  }
}

TEST(VerifyMarkdownLines, NumberLinesInBothFormats) {
  struct Case {
    std::string line;
    bool recognised;
    int reads;
    int total;
    bool paren;
  };
  // A number line is recognised with or without parentheses, after a header, and even as -1 / 0.
  // It is refused with no spaces around the slash, with a stray closing parenthesis, with an
  // eleven-digit number, with other div content, or with text before the div. For front matter,
  // iiii, civil, upper-case IV, a lone opening parenthesis, a roman numeral with a total, and a
  // centred header ending in a roman numeral are all refused.
  const Case cases[] = {
      {NumberLine("", 2, 5) + "\r\n", true, 2, 5, false},
      {NumberLine("Guide", 12, 140, true) + "\n", true, 12, 140, true},
      {NumberLine("Vol 3", 1, 2), true, 1, 2, false},          // a header ending in a digit
      {NumberLine("", -1, 0), true, -1, 0, false},
      {"<div style=\"text-align: right\"><span>2/5</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span> 2 / 5 )</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span> 99999999999 / 5</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: left\">text</div>\n", false, 0, 0, false},
      {"Text " + NumberLine("", 2, 5) + "\n", false, 0, 0, false},
      // A writer's own centred line, with or without numbers at its end: the
      // numbers stand right after the span's opening or after a header's
      // spaces, and the span opens right after the div's style.
      {"<div style=\"text-align: center\"><span style=\"font-size: 150%\">Book One</span></div>\n", false,
       0, 0, false},
      {"<div style=\"text-align: center\"><span style=\"font-size: 150%\">Book 1 / 2</span></div>\n", false,
       0, 0, false},
      {"<div style=\"text-align: center\">Book&nbsp;&nbsp;&nbsp; 1 / 2</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: center\" id=\"a\"><span style=\"x\"> 1 / 2</span></div>\n", false, 0, 0,
       false},
      {"<div style=\"text-align: right\"><span style=\"x\"> 2 / 5</span></div>\n", true, 2, 5, false},
      // Front matter: a roman numeral alone, in the one way of writing it.
      {ExpectedFrontLine(2) + "\n", true, 2, 0, false},
      {ExpectedFrontLine(14, true, "Guide") + "\r\n", true, 14, 0, true},
      {ExpectedFrontLine(3888), true, 3888, 0, false},
      {"<div style=\"text-align: right\"><span style=\"x\"> iiii</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span style=\"x\"> civil</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span style=\"x\"> IV</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span style=\"x\"> ( iv</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: right\"><span style=\"x\"> iv / 5</span></div>\n", false, 0, 0, false},
      {"<div style=\"text-align: center\"><span style=\"x\">Book iv</span></div>\n", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    NumberLineParts parts;
    bool recognised = ParseNumberLine(Piece(c.line), &parts);
    EXPECT_EQ(recognised, c.recognised) << c.line;
    // The jobs drop what verify reads as a number line, and nothing else.
    EXPECT_EQ(IsNumberLine(Piece(c.line)), c.recognised) << c.line;
    if (!recognised || !c.recognised) continue;
    EXPECT_EQ(parts.reads, c.reads) << c.line;
    EXPECT_EQ(parts.total, c.total) << c.line;
    EXPECT_EQ(parts.paren, c.paren) << c.line;
    // front is derived from the case rather than stored in it: total 0 with reads above 0. So
    // ExpectedFrontLine(2) is front matter and -1 / 0 is not.
    EXPECT_EQ(parts.front, c.total == 0 && c.reads > 0) << c.line;
    char numbers[64];
    // Formatting the parsed parts again must give exactly the bytes between numbersStart and
    // numbersEnd, so the span holds just the numbers as written.
    FormatNumbers(ShownBy(parts), numbers, sizeof numbers);
    EXPECT_EQ(c.line.substr(parts.numbersStart, parts.numbersEnd - parts.numbersStart), numbers);
  }
}

TEST(VerifyMarkdownLines, AnnotatedHeadings) {
  struct Case {
    std::string line;
    bool recognised;
    const char* text;
    int page;
  };
  // A heading needs its # marks followed by a space and may have leading spaces. Its text keeps
  // trailing spaces, leaving out only the single space before the span ("A  "). The page after ...
  // is decimal or a well-formed lower-case roman numeral, so xiv gives 14 as front matter. y,
  // iiii, a missing ..., or no heading mark are refused.
  const Case cases[] = {
      {Heading("##", "Section 1.1", 12) + "\r\n", true, "Section 1.1", 12},
      {"   " + Heading("###", "Deep", 3) + "\n", true, "Deep", 3},
      {Heading("#", "A  ", 1), true, "A  ", 1},
      {"## Plain heading\n", false, "", 0},
      {"#Title <span style=\"color: transparent;\"> ...2</span>\n", false, "", 0},
      {"# T <span style=\"color: transparent;\"> ...y</span>\n", false, "", 0},
      {"# T <span style=\"color: transparent;\"> ...iiii</span>\n", false, "", 0},
      // A heading of front matter, with its roman page.
      {"# T <span style=\"color: transparent;\"> ...xiv</span>\n", true, "T", 14},
      {"# T <span style=\"color: transparent;\">2</span>\n", false, "", 0},
      {"Text <span style=\"color: transparent;\"> ...2</span>\n", false, "", 0},
  };
  for (const Case& c : cases) {
    HeadingParts parts;
    bool recognised = ParseAnnotatedHeading(Piece(c.line), &parts);
    EXPECT_EQ(recognised, c.recognised) << c.line;
    if (!recognised || !c.recognised) continue;
    EXPECT_EQ(c.line.substr(parts.textStart, parts.textEnd - parts.textStart), c.text);
    EXPECT_EQ(parts.page, c.page);
    char page[16];
    // FormatRoman returns the length it wrote into page. For a decimal page that text is replaced
    // by the digits, so pageStart to pageEnd must hold exactly the page as written, without the
    // dots.
    std::string written(page, FormatRoman(c.page, page));
    if (!parts.front) written = std::to_string(c.page);
    EXPECT_EQ(c.line.substr(parts.pageStart, parts.pageEnd - parts.pageStart), written);
  }
}

TEST(VerifyMarkdownLines, HeadingTextAsPrinted) {
  struct Case {
    const char* markdown;
    const char* shown;
  };
  // Closing hashes after a space, and trailing spaces, are removed, but a # joined to the word
  // stays. Links keep their label, and images vanish, leaving the space after them. Backslash
  // escapes lose the backslash, and an unclosed link is kept literally.
  const Case cases[] = {
      {"Plain", "Plain"},
      {"Closed ##  ", "Closed"},
      {"C#", "C#"},
      {"See [the guide](http://example.invalid/a) now", "See the guide now"},
      {"![logo](logo.png) Title", " Title"},
      {"\\# not a mark \\*", "# not a mark *"},
      {"[unclosed link", "[unclosed link"},
  };
  for (const Case& c : cases) {
    char out[256];
    // n is the count of bytes written to out; out is never read as a terminated string.
    size_t n = HeadingDisplayText(c.markdown, strlen(c.markdown), out, sizeof out);
    EXPECT_EQ(std::string(out, n), c.shown) << c.markdown;
  }
}

}  // namespace
