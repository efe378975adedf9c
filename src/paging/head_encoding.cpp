// Whether the number line's texts can be written into the document at all:
// decided once the counting pass has seen whether it is UTF-8.
#include <string.h>

#include "common/text_encoding.h"
#include "paging/job_steps.h"
#include "paging/result_texts.h"

TextsRefusal TextsRefusedByDocument(const JobState& state) {
  const JobInput& in = state.input;
  bool customColor = in.colorChoice != 0 && in.colorChoice != 1;
  const char* used[3] = {in.headerText, in.fontSizePercent, in.customColor};
  if (!TextsShareAnEncoding(used, customColor ? 3 : 2)) return {kTextsInTwoEncodings, nullptr};
  if (state.utf8) return {nullptr, nullptr};
  struct Text {
    const char* text;
    const char* what;
    bool used;
  };
  const Text texts[] = {
      {in.headerText, "header", true},
      {in.customColor, "colour", customColor},
      {in.fontSizePercent, "font size", true},
  };
  for (const Text& t : texts) {
    if (t.used && !TextFitsNonUtf8Document(t.text)) return {kNotForEncoding, t.what};
  }
  return {nullptr, nullptr};
}
