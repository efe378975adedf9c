// The fuzz target's run state, its failure reports and its files: what the
// options, the properties and the script all reach. One FuzzRun lives for
// the whole run and is passed down by reference.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fuzz_options.h"
#include "paging/job_steps.h"
#include "paging/jobs.h"

constexpr size_t kMaxDocument = 256 * 1024;
constexpr size_t kMaxStretch = 4 * kPieceLimit;  // longest line a stretch makes
constexpr size_t kDocumentCapacity = kMaxDocument + kMaxStretch + 16;
// Enough for any legal output of a document of kDocumentCapacity bytes: at
// most two lines of under 1100 bytes per 36-byte page break, or one 60-byte
// annotation per 3-byte heading.
constexpr size_t kTextCapacity = size_t{1} << 25;

// Fixed storage: far too big for a stack, so the one FuzzRun is static.
struct FuzzRun {
  char workDir[256];
  char markdownPath[300];
  char backupPath[300];
  char outputPath[300];
  char chapterPaths[3][300];
  char chapterBackups[3][300];

  char document[kDocumentCapacity];
  char insertOutput[kTextCapacity];
  char secondOutput[kTextCapacity];
  char removeOutput[kTextCapacity];
  char removedOriginal[kTextCapacity];  // Delete on the original
  char removedLast[kTextCapacity];      // Delete on what the Executes left
  char scratch[kTextCapacity];
  char resultText[32000];

  // Where the document's lines start, for stretching and cutting it.
  uint32_t documentStarts[kDocumentCapacity + 2];
  size_t documentLines;

  Options options;
  const char* currentJob = "";  // named in a failure report
  JobReport lastReport;    // its text is resultText
};

// ---------------------------------------------------------------------------
// Failure reports: each prints what it saw and aborts, so libFuzzer keeps
// the input.

void ShowBytes(const char* label, const char* data, size_t length);
[[noreturn]] void Violation(const FuzzRun& run, const char* what);
// Two texts that should have been equal, from where they part.
[[noreturn]] void DifferenceViolation(const FuzzRun& run, const char* what, const char* a, size_t aSize,
                                      const char* b, size_t bSize);
[[noreturn]] void LineViolation(const FuzzRun& run, const char* what, const char* line, size_t length);

// ---------------------------------------------------------------------------
// Files.

void WriteFile(const char* path, const char* data, size_t size);
// Reads a whole file into a buffer of kTextCapacity; false when it does not
// exist.
bool ReadFile(const FuzzRun& run, const char* path, char* buffer, size_t* size);
bool FileExists(const char* path);
void MakeWorkDir(FuzzRun& run);
void RemoveWorkDir(const FuzzRun& run);

// A job's report callback; its context is the FuzzRun.
void TakeResult(void* run, const JobReport& report);

// The only files a job may leave in the folder are those it works on.
void CheckNoStrayFiles(const FuzzRun& run);
