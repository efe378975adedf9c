/*
 * Fills a JobInput from the shared stores: seven text slots and six settings go in under matching
 * names, so the result reflects the stores as they stand when it is called.
 */
#include "commands/job_input.h"

#include "common/store.h"

JobInput TakeJobInput() {
  JobInput input = {};
  input.markdownPath = TextSlots[kMarkdownPath];
  input.tocPageCount = TextSlots[kTocPageCount];
  input.skipPages = TextSlots[kSkipPages];
  input.headerText = TextSlots[kHeaderText];
  input.customColor = TextSlots[kCustomColor];
  input.fontSizePercent = TextSlots[kFontSizePercent];
  input.frontPages = TextSlots[kFrontPages];
  input.colorChoice = Settings[kColorChoice];
  input.positionChoice = Settings[kPositionChoice];
  input.formatChoice = Settings[kFormatChoice];
  input.keepExistingBackup = Settings[kKeepExistingBackup];
  input.numberFirstPage = Settings[kNumberFirstPage];
  input.annotateHeadings = Settings[kAnnotateHeadings];
  // These three flags come from no store, so every input taken here has them off.
  input.noBackup = 0;
  input.manyDocuments = 0;
  input.anyName = 0;
  return input;
}
