// The fuzz target's properties: what the jobs must leave, whatever the line
// rules say. Where they must look at lines (to count our number lines and
// annotations, find code, or tell whether a document is one the jobs leave
// settled) they ask the passes' own line rules, through fuzz_lines.h. Each
// Check... function prints what it saw and aborts when its rule is broken.
// The script (jobs_fuzzer.cpp) runs the jobs and calls them; between them
// they hold that:
//
//   - a job that reports an error leaves the document's bytes as they were,
//     and a refused one makes no backup and writes no other file;
//   - a job asked for no backup makes none, and Undo then finds none;
//   - a job leaves no stray file beside the document;
//   - the counting pass's total is the writing pass's last counter, and
//     "Total N pages." reports it; it is what the page breaks, [TOC] lines
//     and skip list make with the options as they were given;
//   - the number lines Execute writes into a document that had none: one
//     at the top ("From the first page") and one after every page break
//     that is not the last line, each showing the total in the chosen
//     format, pages in order;
//   - nothing inside fenced code changes but annotation removal: the code
//     lines of Execute's output are the input's, in order, each unchanged
//     or, where it held our annotation, cut before it (keeping a heading's
//     closing marks or attribute block) with none left;
//   - Undo after Execute gives back the original bytes;
//   - check says "differs" exactly when Execute would change the document;
//   - Execute and Delete to another file write what they write in place;
//   - for a document with one line-ending style, no lone CR and number
//     lines only where the jobs put them: Execute twice equals Execute
//     once, and Delete after Execute equals Delete on the original (but
//     for one line ending Execute may add at the very end of a document
//     that does not end with LF);
//   - Delete after any number of Executes leaves no more number lines and
//     annotations than the original had;
//   - a book of one file is numbered as Execute numbers it; a book of
//     several shows one total on every file, its number lines show it,
//     its last file ends on it, and Delete leaves no more of ours;
//   - the counting pass takes the document for UTF-8 exactly when a plain
//     reference decoder does (or it starts with a byte order mark).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fuzz_run.h"

// Documents on which a second Execute must change nothing, and on which
// Delete after Execute must give what Delete gives (see the .cpp).
bool ExpectedToSettle(const char* data, size_t size);

// ---------------------------------------------------------------------------
// Options the jobs refuse, and the encoding they see.

// Whether the counting pass must take the document for UTF-8.
bool ExpectedUtf8(const char* data, size_t size);
// The texts a number line shows may not hold a line break.
bool TextsHaveLineBreak(FuzzRun& run);
// A UTF-8 text beyond plain ASCII that cannot go into this document, or
// texts of two encodings, which fit no document.
bool TextsNotForDocument(FuzzRun& run, const char* data, size_t size);

// ---------------------------------------------------------------------------
// What the jobs leave.

// The bytes of a file, or a violation when it is gone.
size_t ReadWhole(FuzzRun& run, const char* path, char* buffer, const char* what);
bool SameBytes(const char* a, size_t aSize, const char* b, size_t bSize);
void CheckSame(FuzzRun& run, const char* what, const char* expected, size_t expectedSize, const char* found,
               size_t foundSize);
void CheckMarkdownEquals(FuzzRun& run, const char* data, size_t size, const char* what);
void CheckBackupEquals(FuzzRun& run, const char* data, size_t size);
// What a refused or failed job must leave: the document as it was.
void CheckUntouched(FuzzRun& run, const char* data, size_t size);
// A rewriting job that did its work counted one total, wrote up to it and
// reported it.
void CheckTotals(FuzzRun& run);
// The total counts the document's page breaks and [TOC] lines as the
// options say.
void CheckPageTotal(FuzzRun& run, const char* in, size_t inSize);
// A rewriting job in place that did its work: its totals, its backup (or
// none), and its output, left in outBytes; returns the output's size.
size_t CheckRewrite(FuzzRun& run, const char* inBytes, size_t inSize, char* outBytes);
// The number lines Execute writes into a document that had none; the pages
// they show go up from *shown, where the last one is left.
void CheckWrittenNumberLines(FuzzRun& run, const char* in, size_t inSize, const char* out, size_t outSize,
                             bool top, int32_t total, int32_t* shown);
// Nothing inside fenced code changes but annotation removal.
void CheckCodeKept(FuzzRun& run, const char* in, size_t inSize, const char* out, size_t outSize);
// Delete after Execute gives what Delete gives on the original, but for
// the one line ending Execute may add.
void CheckDeleteAfterExecute(FuzzRun& run, size_t documentSize, size_t removedOriginalSize,
                             size_t removedLastSize);
