// Whether the number line's texts can be written into the document at all:
// decided once the counting pass has seen whether it is UTF-8.
#include <string.h>

#include "common/text_encoding.h"
#include "paging/job_steps.h"
#include "paging/result_texts.h"

const char* TextsRefusedByDocument(const JobState& state) {
  const JobInput& in = state.input;
  bool customColor = in.colorChoice != 0 && in.colorChoice != 1;
  const char* used[3] = {in.headerText, in.fontSizePercent, in.customColor};
  if (!TextsShareAnEncoding(used, customColor ? 3 : 2)) return kTextsInTwoEncodings;
  if (state.utf8) return nullptr;
  struct Text {
    const char* text;
    const char* refusal;
    bool used;
  };
  const Text texts[] = {
      {in.headerText, kHeaderNotForEncoding, true},
      {in.customColor, kColorNotForEncoding, customColor},
      {in.fontSizePercent, kFontSizeNotForEncoding, true},
  };
  for (const Text& t : texts) {
    if (!t.used || TextFitsNonUtf8Document(t.text)) continue;
    return t.refusal;
  }
  return nullptr;
}
