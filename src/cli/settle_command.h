// `foliostamp-cli settle --export CMD FILE.md [FILE.pdf]`: numbers the
// document as execute does, then exports it with the user's command and
// renumbers it as `verify --fix` does, round after round, until the numbers
// agree with the PDF, the exports run out, or the layout swings.
#pragma once

#include "cli/cli_options.h"
#include "paging/jobs.h"

// request.files are the Markdown files and, last, the PDF (optional for one
// document); input holds the numbering options with the settings file and
// the flags applied. Answers the exit status: 0 agree, 1 stopped (the cause
// on standard error), 2 usage error.
int RunSettle(const CliRequest& request, const JobInput& input);
