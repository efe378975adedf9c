// Whether the number line's texts can be written into the document at all:
// decided once the counting pass has seen whether it is UTF-8.
#include <string.h>

#include "common/text_encoding.h"
#include "paging/job_parts.h"
#include "paging/result_texts.h"

bool TextsFitDocument(PagingJob& job) {
  const JobInput& in = job.state.input;
  bool customColor = in.colorChoice != 0 && in.colorChoice != 1;
  const char* used[3] = {in.headerText, in.fontSizePercent, in.customColor};
  if (!TextsShareAnEncoding(used, customColor ? 3 : 2)) {
    SetResult(job, kTextsInTwoEncodings, in.markdownPath);
    return false;
  }
  if (job.state.utf8) return true;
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
    SetResult(job, t.refusal, in.markdownPath);
    return false;
  }
  return true;
}
