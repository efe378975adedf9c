#include "paging/number_line.h"

#include <stdio.h>
#include <string.h>

#include "common/numbers.h"
#include "paging/line_rules.h"
#include "paging/markers.h"

namespace {

const char* ColorText(const NumberLook& look) {
  if (look.colorChoice == 0) return "black";
  if (look.colorChoice == 1) return "gray";
  return look.customColor;
}

// The field is labelled "font size(%)", so a user may type "80%"; one '%'
// at the end is the head's own, not a second one.
int FontSizeLength(const char* font) {
  size_t length = strlen(font);
  if (length > 0 && font[length - 1] == '%') --length;
  return length < INT32_MAX ? static_cast<int>(length) : INT32_MAX;
}

void Append(char* out, size_t* length, const char* text, size_t textLength) {
  memcpy(out + *length, text, textLength);
  *length += textLength;
}

bool EndsWithAt(const char* text, size_t floor, size_t end, const char* tail) {
  size_t n = strlen(tail);
  return end >= floor + n && memcmp(text + end - n, tail, n) == 0;
}

// The offset after a number line's span opening in text[0, length): the
// div's style runs to its first quote, kNumberSpanHead follows, and the
// span's style ends at the next "\">". 0 when there is none.
size_t SpanOpeningEnd(const char* text, size_t length) {
  const size_t headLength = sizeof kNumberDivHead - 1;
  const size_t spanLength = sizeof kNumberSpanHead - 1;
  const void* quote = memchr(text + headLength, '"', length - headLength);
  if (quote == nullptr) return 0;
  size_t at = static_cast<size_t>(static_cast<const char*>(quote) - text);
  if (length - at < spanLength || memcmp(text + at, kNumberSpanHead, spanLength) != 0) return 0;
  for (size_t i = at + spanLength; i + 1 < length; ++i) {
    if (text[i] == '"' && text[i + 1] == '>') return i + 2;
  }
  return 0;
}

}  // namespace

size_t ComposeNumberHead(const NumberLook& look, char* out, size_t outSize) {
  const char* header = look.header;
  int length = snprintf(out, outSize, "%s%s%sfont-size: %.*s%%; color:%s\">%s%s", kNumberDivHead,
                        look.positionChoice == 0 ? " right" : " center", kNumberSpanHead,
                        FontSizeLength(look.fontSize), look.fontSize, ColorText(look), header,
                        header[0] != '\0' ? kHeaderSpaces : "");
  return length < 0 ? SIZE_MAX : static_cast<size_t>(length);
}

size_t FormatNumbers(const ShownNumbers& shown, char* out, size_t outSize) {
  char numbers[40];
  size_t length = 0;
  Append(numbers, &length, shown.paren ? " ( " : " ", shown.paren ? 3 : 1);
  if (shown.front) {
    length += FormatRoman(shown.reads, numbers + length);
  } else {
    length += FormatDecimal(shown.reads, numbers + length);
    Append(numbers, &length, " / ", 3);
    length += FormatDecimal(shown.total, numbers + length);
  }
  if (shown.paren) Append(numbers, &length, " )", 2);
  if (outSize == 0) return 0;
  if (length > outSize - 1) length = outSize - 1;
  memcpy(out, numbers, length);
  out[length] = '\0';
  return length;
}

size_t FormatLineEnd(const ShownNumbers& shown, char* out, size_t outSize) {
  char text[96];
  size_t length = FormatNumbers(shown, text, sizeof text);
  Append(text, &length, kNumberDivTail, sizeof kNumberDivTail - 1);
  if (outSize == 0) return 0;
  if (length > outSize - 1) length = outSize - 1;
  memcpy(out, text, length);
  out[length] = '\0';
  return length;
}

size_t ComposeNumberLine(const NumberLook& look, const ShownNumbers& shown, char* out,
                         size_t outSize) {
  if (outSize == 0) return 0;
  size_t head = ComposeNumberHead(look, out, outSize);
  if (head >= outSize) return outSize - 1;
  return head + FormatLineEnd(shown, out + head, outSize - head);
}

ShownNumbers ShownBy(const NumberLineParts& parts) {
  return ShownNumbers{parts.reads, parts.total, parts.paren, parts.front};
}

bool ParseNumberLine(const LinePiece& line, NumberLineParts* parts) {
  const size_t headLength = sizeof kNumberDivHead - 1;
  const size_t tailLength = sizeof kNumberDivTail - 1;
  if (!line.startsLine || !line.endsLine || !StartsWith(line, kNumberDivHead, headLength)) return false;
  const char* text = line.data;
  const size_t length = LengthWithoutEnd(line);
  if (length < headLength + tailLength || !EndsWithAt(text, 0, length, kNumberDivTail)) return false;
  // The numbers stand after the span's opening, which ends at its first
  // "\">": what the font size or colour text holds moves it no further
  // than the composer's own.
  const size_t floor = SpanOpeningEnd(text, length);
  if (floor == 0) return false;
  size_t end = length - tailLength;
  size_t p = end;
  parts->paren = EndsWithAt(text, floor, p, " )");
  if (parts->paren) p -= 2;
  // " R / T", or a front page's roman numeral alone.
  parts->front = ReadRomanBackward(text, floor, &p, &parts->reads);
  if (parts->front) {
    parts->total = 0;
  } else {
    if (!ReadDecimalBackward(text, floor, &p, &parts->total) || !EndsWithAt(text, floor, p, " / ")) {
      return false;
    }
    p -= 3;
    if (!ReadDecimalBackward(text, floor, &p, &parts->reads)) return false;
  }
  const char* lead = parts->paren ? " ( " : " ";
  if (!EndsWithAt(text, floor, p, lead)) return false;
  p -= strlen(lead);
  // Right after a span's opening, or after a header and its spaces: a
  // writer's own "Book 1 / 2" is no number line.
  if (p != floor && !EndsWithAt(text, 0, p, "\">") && !EndsWithAt(text, floor, p, kHeaderSpaces)) {
    return false;
  }
  parts->numbersStart = p;
  parts->numbersEnd = end;
  return true;
}

bool IsNumberLine(const LinePiece& line) {
  NumberLineParts parts;
  return ParseNumberLine(line, &parts);
}
