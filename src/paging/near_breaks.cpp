// The notice of lines that look like page breaks but are not, shared by the
// window and the tool.
#include <inttypes.h>
#include <stdio.h>

#include "paging/jobs.h"

bool NearBreakNotice(const JobReport& report, char* out, size_t outSize) {
  if (outSize > 0) out[0] = '\0';
  if (report.nearBreaks <= 0) return false;
  if (report.nearBreaks == 1) {
    snprintf(out, outSize, "1 line looks like a page break but is not one: line %" PRId64,
             report.firstNearBreak);
  } else {
    snprintf(out, outSize,
             "%" PRId32 " lines look like page breaks but are not: the first is line %" PRId64,
             report.nearBreaks, report.firstNearBreak);
  }
  return true;
}
