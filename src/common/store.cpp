/*
 * Defines the two shared stores. ResetStores zeroes every setting and text, then writes the four
 * first-start texts through SetTextSlot, which always leaves the slot NUL-terminated.
 */
#include "common/store.h"

#include <string.h>

int32_t Settings[kSettingsCount];
char TextSlots[kTextSlotCount][kTextSlotSize];

void ResetStores() {
  memset(Settings, 0, sizeof Settings);
  memset(TextSlots, 0, sizeof TextSlots);
  SetTextSlot(kCustomColor, kFirstStartCustomColor);
  SetTextSlot(kTocPageCount, kFirstStartTocPageCount);
  SetTextSlot(kFontSizePercent, kFirstStartFontSizePercent);
  SetTextSlot(kFrontPages, kFirstStartFrontPages);
}

bool SetTextSlot(int slot, const char* text) {
  size_t length = strlen(text);
  bool fits = length < kTextSlotSize;
  // A text of 32000 bytes keeps its first 31999.
  if (!fits) length = kTextSlotSize - 1;
  memcpy(TextSlots[slot], text, length);
  TextSlots[slot][length] = '\0';
  return fits;
}
