/*
 * Treats the system code page as UTF-8, so both conversions only copy the text when it fits. The
 * encoding checks sort each text as plain ASCII, valid UTF-8, or other bytes.
 */
#include "common/text_encoding.h"

#include <string.h>

#include "common/utf8.h"

namespace {

bool CopyText(const char* text, char* out, size_t outSize) {
  size_t length = strlen(text);
  // A text of outSize-1 bytes still fits, since the last byte holds the terminating zero. With too
  // little room, out becomes empty (when it has any room) and false is returned.
  if (length >= outSize) {
    if (outSize > 0) out[0] = '\0';
    return false;
  }
  memcpy(out, text, length + 1);
  return true;
}

}  // namespace

bool SystemCodePageToUtf8(const char* text, char* out, size_t outSize) {
  return CopyText(text, out, outSize);
}

bool Utf8ToSystemCodePage(const char* text, char* out, size_t outSize, bool* exact) {
  if (exact != nullptr) *exact = true;
  return CopyText(text, out, outSize);
}

bool SystemCodePageIsUtf8() { return true; }

namespace {

bool IsPlainAscii(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool TextFitsNonUtf8Document(const char* text) {
  // Plain ASCII reads the same in any code page; other text fits only when its bytes are not valid
  // UTF-8.
  return IsPlainAscii(text) || !IsUtf8(text, strlen(text));
}

bool TextsShareAnEncoding(const char* const* texts, int count) {
  bool utf8 = false;
  bool other = false;
  for (int i = 0; i < count; ++i) {
    if (IsPlainAscii(texts[i])) continue;
    if (IsUtf8(texts[i], strlen(texts[i]))) {
      utf8 = true;
    } else {
      other = true;
    }
  }
  // Plain ASCII texts count for neither side: one UTF-8 text plus one non-UTF-8 text gives false.
  return !(utf8 && other);
}
