/*
 * Reduces a heading's raw Markdown text to what a browser prints for it, so that AddHeading can
 * build a match key from it.
 */
#include "verify/markdown_lines.h"

#include <string.h>


size_t HeadingDisplayText(const char* text, size_t length, char* out, size_t outSize) {
  // A closing sequence: spaces, '#' marks, spaces at the end.
  size_t end = length;
  while (end > 0 && text[end - 1] == ' ') --end;
  end = ClosingMarksStart(text, end, 0);
  while (end > 0 && text[end - 1] == ' ') --end;

  // A backslash keeps only the byte after it; a link such as [Intro](a.md) keeps its text, an
  // image such as ![x](p.png) keeps nothing, and a bracket with no parenthesised part is copied as
  // written. For example, "\#1 [Intro](a.md)" yields "#1 Intro".
  size_t n = 0;
  size_t i = 0;
  while (i < end && n < outSize) {
    char c = text[i];
    if (c == '\\' && i + 1 < end) {
      out[n++] = text[i + 1];
      i += 2;
      continue;
    }
    bool image = c == '!' && i + 1 < end && text[i + 1] == '[';
    if (c == '[' || image) {
      size_t open = image ? i + 1 : i;
      const char* close = static_cast<const char*>(memchr(text + open, ']', end - open));
      size_t after = close != nullptr ? static_cast<size_t>(close - text) + 1 : end;
      const char* paren = after < end && text[after] == '(' ?
          static_cast<const char*>(memchr(text + after, ')', end - after)) : nullptr;
      if (paren != nullptr) {
        size_t inner = after - 1 - (open + 1);
        if (!image) {
          // The link text is clipped to the room left in out.
          if (inner > outSize - n) inner = outSize - n;
          memcpy(out + n, text + open + 1, inner);
          n += inner;
        }
        i = static_cast<size_t>(paren - text) + 1;
        continue;
      }
    }
    out[n++] = c;
    ++i;
  }
  return n;
}
