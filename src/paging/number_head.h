// The head of a page-number line (everything before the numbers): its
// texts checked, composed for a UTF-8 document and for one in the system
// code page, and chosen by the document's encoding. Answers are values;
// the job that asked words its refusal.
#pragma once

#include <stddef.h>

#include "paging/jobs.h"

constexpr size_t kHeadSize = 1004;  // 1003 bytes of a number line's head and the NUL
constexpr size_t kHeadTextSize = 32000;  // what a text slot holds

// A head for one encoding. Empty length with fits false: the texts are too
// long for it.
struct NumberHead {
  char text[kHeadSize];
  size_t length;
  bool fits;
};

// Both heads of a job, and the texts converted to the code page.
struct NumberHeads {
  NumberHead utf8;
  NumberHead codePage;
  char codePageTexts[3][kHeadTextSize];
};

enum class HeadTexts { Ready, LineBreak, TooLong };

// Checks and composes both heads from the job's texts.
HeadTexts PrepareHeads(const JobInput& input, NumberHeads* heads);
// The head for a document in UTF-8 or not; null when the texts are too
// long for it.
const NumberHead* SelectHead(const NumberHeads& heads, bool utf8);
// The head is the same whatever the document's encoding.
bool HeadsAgree(const NumberHeads& heads);
