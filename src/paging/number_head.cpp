// The number line's head: its texts checked, composed for a UTF-8 document
// and for one in the system code page, and chosen by the document's
// encoding.
#include "paging/number_head.h"

#include <stdio.h>
#include <string.h>

#include "common/text_encoding.h"
#include "paging/number_line.h"

namespace {

constexpr size_t kTextSize = kHeadTextSize;

bool HasLineBreak(const char* text) { return strpbrk(text, "\r\n") != nullptr; }

void ComposeHead(const JobInput& in, const char* font, const char* color, const char* header,
                 NumberHead* head) {
  NumberLook look = {in.positionChoice, in.colorChoice, font, color, header};
  size_t length = ComposeNumberHead(look, head->text, sizeof head->text);
  head->fits = length < sizeof head->text;
  head->length = head->fits ? length : 0;
}

}  // namespace

// The texts a number line shows go into a UTF-8 document as they are and
// into any other in the system code page, so the head is composed both
// ways. A text the head cannot hold in either form is refused at once;
// one that only fits in the code page's (shorter) form, once the document
// turns out to be UTF-8.
HeadTexts PrepareHeads(const JobInput& in, NumberHeads* heads) {
  bool customColor = in.colorChoice != 0 && in.colorChoice != 1;
  if (HasLineBreak(in.headerText) || HasLineBreak(in.fontSizePercent) ||
      (customColor && HasLineBreak(in.customColor))) {
    return HeadTexts::LineBreak;
  }
  ComposeHead(in, in.fontSizePercent, in.customColor, in.headerText, &heads->utf8);
  char (&codePageTexts)[3][kTextSize] = heads->codePageTexts;
  const char* texts[3] = {in.fontSizePercent, in.customColor, in.headerText};
  for (int i = 0; i < 3; ++i) {
    // A text that is not UTF-8 after all goes in as it is.
    if (!Utf8ToSystemCodePage(texts[i], codePageTexts[i], kTextSize, nullptr)) {
      snprintf(codePageTexts[i], kTextSize, "%s", texts[i]);
    }
  }
  ComposeHead(in, codePageTexts[0], codePageTexts[1], codePageTexts[2], &heads->codePage);
  if (!heads->utf8.fits && !heads->codePage.fits) return HeadTexts::TooLong;
  return HeadTexts::Ready;
}

const NumberHead* SelectHead(const NumberHeads& heads, bool utf8) {
  const NumberHead* head = utf8 || SystemCodePageIsUtf8() ? &heads.utf8 : &heads.codePage;
  return head->fits ? head : nullptr;
}

bool HeadsAgree(const NumberHeads& heads) {
  const NumberHead& a = heads.utf8;
  const NumberHead& b = heads.codePage;
  return a.fits && b.fits && a.length == b.length && memcmp(a.text, b.text, a.length) == 0;
}
