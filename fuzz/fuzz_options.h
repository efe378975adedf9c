// The fuzz target's options: how the first bytes of an input become a job's
// input and options.
//
// Input layout: kOptionBytes bytes choose the options (see TakeOptions);
// option texts chosen as "raw" are taken from the bytes right after them;
// the rest is the document. One option can stretch a line of the document
// past the reader's piece size, so that short inputs reach the long-line
// paths too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "paging/jobs.h"

constexpr size_t kOptionBytes = 11;
constexpr size_t kHeadLimit = 1003;

struct Options {
  JobInput input;
  char header[1200];
  char color[80];
  char font[80];
  int32_t tocPages;         // the pages a [TOC] line stands for
  int8_t skipCounts[10000];  // numbers left out after each page, as the user listed them
  bool stretch;
  uint8_t stretchLine;
  uint8_t stretchShape;
  int32_t frontPages;   // pages of front matter, as the jobs read the option
  int executes;         // Executes in a row before Delete
  uint8_t splits[2];    // where a book of the document is cut into files
};

// Fills the option tables that are made at start rather than written out;
// call once before TakeOptions.
void PrepareOptionTables();

// Takes the options from the front of the input, moving *data and *size
// past what they used; the job works on markdownPath.
void TakeOptions(Options& o, const char* markdownPath, const uint8_t** data, size_t* size);

// The head's length, by the composer the jobs use.
size_t HeadLength(const Options& o);
