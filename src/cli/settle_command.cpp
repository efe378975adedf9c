/*
 * Runs the settle command. RunSettle checks the file arguments and fills the export command with
 * the quoted paths. NumberDocument then numbers the Markdown once, and Rounds calls RunRound up to
 * maxExports times. Each round runs the export, checks that a fresh PDF came of it and verifies
 * the Markdown against that PDF. The round then stops on agreement, on a report that cannot be
 * fixed, on a layout seen before or at the round limit; otherwise it rewrites the numbers and goes
 * on. One static Settle carries the inputs and the history of numbers across rounds.
 */
#include "cli/settle_command.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "cli/cli_platform.h"
#include "cli/export_run.h"
#include "commands/pdf_path.h"
#include "common/utf8_text.h"
#include "verify/verify_report.h"
#include "verify/verify_run.h"

namespace {

// Exit statuses RunSettle answers: the numbers agree, a round stopped with the cause on standard
// error, or a usage error.
constexpr int kExitAgree = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

// Used when the request gives no positive export timeout (seconds) or export count.
constexpr int kDefaultTimeout = 300;
constexpr int kDefaultMaxExports = 5;
// The written history has one slot more than this: the first state plus one per fix.
constexpr int kHighestMaxExports = 100;
constexpr size_t kCommandSize = 8192;
// A round's line names this many findings, then how many more there are.
constexpr int kFindingsPerLine = 3;
// At most this many pages are named in each list of a swing report.
constexpr int kPagesNamed = 6;

// One run of settle: what it was given and what its rounds wrote.
struct Settle {
  // Points into request.files; count excludes the PDF when it was given last.
  const char* const* markdownPaths;
  int count;
  // Either the last argument or the static defaultPdf buffer derived from the single Markdown
  // file.
  const char* pdfPath;
  char command[kCommandSize];  // CMD with {md} and {pdf} filled in
  int timeout;
  int maxExports;
  JobInput input;
  // The numbers the document has held: those execute wrote, then each fix's.
  uint64_t written[kHighestMaxExports + 1];
  // Entries used in written; reset by each RunSettle before any round.
  int writtenCount;
};

// Declared with the printf format attribute so GCC and Clang check each call's arguments.
void Say(FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

void Say(FILE* stream, const char* format, ...) {
  // Longer text is cut by vsnprintf; the flush after each print keeps standard output and standard
  // error lines in the order they were said.
  static char text[kReportLineSize + 64];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  PrintUtf8(stream, text);
  fflush(stream);
}

int UsageError(const char* reason) {
  // Returns kExitUsage so callers can answer it directly.
  Say(stderr, "foliostamp-cli settle: %s (see foliostamp-cli settle --help)\n", reason);
  return kExitUsage;
}

// Appends text[0, length) at *used; false when it does not fit.
bool AppendBytes(char* out, size_t outSize, size_t* used, const char* text, size_t length) {
  // The +1 keeps room for the terminating NUL; on failure out is left as it was.
  if (*used + length + 1 > outSize) return false;
  memcpy(out + *used, text, length);
  *used += length;
  out[*used] = '\0';
  return true;
}

// CMD with every {md} and {pdf} replaced by the quoted paths; {md} stands
// for all of a book's files, in order.
bool FillCommand(const char* pattern, const Settle& s, char* out, size_t outSize) {
  // Walks pattern byte by byte: with a.md, b.md and out.pdf, `pandoc {md} -o {pdf}` becomes
  // `pandoc "a.md" "b.md" -o "out.pdf"`.
  size_t used = 0;
  out[0] = '\0';
  for (const char* p = pattern; *p != '\0';) {
    bool ok = true;
    if (strncmp(p, "{md}", 4) == 0) {
      for (int f = 0; f < s.count && ok; ++f) {
        // A space goes between files, not before the first; the loop stops at the first append
        // that fails.
        ok = (f == 0 || AppendBytes(out, outSize, &used, " ", 1)) &&
             AppendShellQuoted(s.markdownPaths[f], out, outSize, &used);
      }
      p += 4;
    } else if (strncmp(p, "{pdf}", 5) == 0) {
      ok = AppendShellQuoted(s.pdfPath, out, outSize, &used);
      p += 5;
    } else {
      // Any other byte is copied as it is, so a '{' that starts no placeholder stays.
      ok = AppendBytes(out, outSize, &used, p, 1);
      p += 1;
    }
    // Too long a result, or a path holding a '"', ends with false; out then holds only a prefix.
    if (!ok) return false;
  }
  return true;
}

// The numbering's endings: each file's refusal or failure is told with its
// name; success is left to the rounds.
struct Numbering {
  // Each report takes the next file's name from settle, so reports are matched to files by their
  // order; allDone starts true and turns false on any ending but Done.
  const Settle* settle;
  int next;
  bool allDone;
};

void TakeNumberingEnd(void* context, const JobReport& report) {
  Numbering& n = *static_cast<Numbering*>(context);
  // The name is taken even on success, so next stays in step with the files.
  const char* name = n.settle->markdownPaths[n.next++];
  if (report.outcome == JobOutcome::Done) return;
  n.allDone = false;
  // A job's text has CR LF between its lines; printed, each is one line.
  static char text[2048];
  size_t used = 0;
  // Drops every CR and cuts at the buffer's size; trailing newlines are trimmed so Say's own "\n"
  // ends the message.
  for (const char* p = report.text; *p != '\0' && used + 1 < sizeof text; ++p) {
    if (*p != '\r') text[used++] = *p;
  }
  while (used > 0 && text[used - 1] == '\n') used -= 1;
  text[used] = '\0';
  Say(stderr, "%s: %s\n", name, text);
}

bool NumberDocument(const Settle& s) {
  Numbering n = {&s, 0, true};
  // Several files are numbered together as a book; one file goes through InsertPageNumbers with
  // its path set in a copy of input.
  if (s.count > 1) {
    NumberBook(s.input, s.markdownPaths, s.count, false, TakeNumberingEnd, &n);
  } else {
    JobInput input = s.input;
    input.markdownPath = s.markdownPaths[0];
    InsertPageNumbers(input, TakeNumberingEnd, &n);
  }
  return n.allDone;
}

// Exports once; false, with the cause said, when no new PDF came of it.
bool Export(const Settle& s, int round) {
  // Before the export: the PDF's write time (-1 when it does not exist) and the clock, in the same
  // units as LastWriteTime.
  const int64_t before = LastWriteTime(s.pdfPath);
  const int64_t start = ClockNow();
  ExportResult result = RunExport(s.command, s.timeout);
  switch (result.end) {
    case ExportEnd::NotRun:
      Say(stderr, "Error: export %d: the export command could not be started.\n", round);
      return false;
    case ExportEnd::TimedOut:
      Say(stderr, "Error: export %d: the export command took longer than %d second%s and was stopped.\n",
          round, s.timeout, s.timeout == 1 ? "" : "s");
      return false;
    case ExportEnd::Exited: break;
  }
  if (result.exitCode != 0) {
    Say(stderr, "Error: export %d: the export command failed with exit status %d.\n", round,
        result.exitCode);
    return false;
  }
  const int64_t after = LastWriteTime(s.pdfPath);
  if (after < 0) {
    Say(stderr, "Error: export %d: the export command wrote no PDF: %s\n", round, s.pdfPath);
    return false;
  }
  // A PDF counts as new only when its write time changed and is no earlier than the start minus
  // FileTimeSlack: with start 1000 and a slack of 20, a time of 985 passes and 975 fails.
  if (after == before || after < start - FileTimeSlack()) {
    Say(stderr, "Error: export %d: the PDF is older than the export; the export command did not "
                "write it: %s\n", round, s.pdfPath);
    return false;
  }
  return true;
}

// A finding as a part of a round's line: "page 3 runs over sheets 3-4".
size_t AppendFinding(const Finding& finding, char* out, size_t outSize, size_t used) {
  // Reuses FormatFinding's sentence with its final period dropped and an ASCII capital first
  // letter lowered, joined to earlier findings by "; ".
  static char line[kReportLineSize];
  FormatFinding(finding, line, sizeof line);
  size_t length = strlen(line);
  if (length > 0 && line[length - 1] == '.') line[--length] = '\0';
  if (line[0] >= 'A' && line[0] <= 'Z') line[0] = static_cast<char>(line[0] - 'A' + 'a');
  int written = snprintf(out + used, outSize - used, "%s%s", used > 0 ? "; " : "", line);
  if (written < 0) return used;
  // On truncation the result is clamped to outSize - 1, the end of what snprintf could write.
  return used + static_cast<size_t>(written) < outSize ? used + static_cast<size_t>(written)
                                                       : outSize - 1;
}

// What the PDF showed: its findings, the first few of them.
void DescribeFindings(const VerifyRun& run, char* out, size_t outSize) {
  size_t used = 0;
  out[0] = '\0';
  // With five findings, the first three are named and then "; and 2 more".
  int shown = run.findingCount < kFindingsPerLine ? run.findingCount : kFindingsPerLine;
  for (int i = 0; i < shown; ++i) used = AppendFinding(run.findings[i], out, outSize, used);
  if (run.findingCount > shown) {
    snprintf(out + used, outSize - used, "; and %d more", run.findingCount - shown);
  }
}

bool PrintErrorLine(void*, ReportLineKind kind, const char* line) {
  // Error lines are printed flush and other lines indented by two spaces; answering true lets
  // every line through.
  Say(stderr, "%s%s\n", kind == ReportLineKind::Error ? "" : "  ", line);
  return true;
}

bool IsMove(FindingKind kind) {
  // Findings where a number or heading stands on another sheet, as opposed to a page that runs
  // over.
  return kind == FindingKind::WrongNumber || kind == FindingKind::WrongNumberAndTotal ||
         kind == FindingKind::WrongHeading;
}

// "page 3 (sheet 3 or 4)", "heading "Setup" (sheet 7 or 8)" for what moves;
// "page 2 (sheets 2-3)" for what runs over.
void NamePages(const VerifyRun& run, bool moves, char* out, size_t outSize) {
  size_t used = 0;
  int named = 0;
  out[0] = '\0';
  // moves picks number and heading findings, otherwise only spills; at most kPagesNamed are named.
  for (int i = 0; i < run.findingCount && named < kPagesNamed; ++i) {
    const Finding& f = run.findings[i];
    bool spill = f.kind == FindingKind::Spill;
    if (moves ? !IsMove(f.kind) : !spill) continue;
    const char* separator = named > 0 ? ", " : "";
    int written = 0;
    if (spill) {
      written = snprintf(out + used, outSize - used, "%spage %d (sheets %d-%d)", separator,
                         f.firstPage, f.firstSheet, f.lastSheet);
    } else if (f.kind == FindingKind::WrongHeading) {
      // The heading text is cut by Utf8PrefixLength with a limit of 200 before it is printed.
      written = snprintf(out + used, outSize - used, "%sheading \"%.*s\" (sheet %d or %d)",
                         separator, static_cast<int>(Utf8PrefixLength(f.text, f.textLength, 200)),
                         f.text, f.reads, f.firstSheet);
    } else {
      written = snprintf(out + used, outSize - used, "%spage %d (sheet %d or %d)", separator,
                         f.firstPage, f.reads, f.firstSheet);
    }
    // An entry that does not fit ends the list; used stays where the last whole entry ended.
    if (written < 0 || used + static_cast<size_t>(written) >= outSize) break;
    used += static_cast<size_t>(written);
    named += 1;
  }
}

// The export asks for numbers the document held before: renumbering would
// only bring back that layout, and the one after it, in turn.
void ReportSwing(const VerifyRun& run, int round, int earlier) {
  static char moving[2048];
  static char spilling[2048];
  NamePages(run, true, moving, sizeof moving);
  NamePages(run, false, spilling, sizeof spilling);
  char before[64];
  // earlier 0 is the state execute wrote; k is the numbers the fix after export k wrote.
  if (earlier == 0) {
    snprintf(before, sizeof before, "that execute wrote");
  } else {
    snprintf(before, sizeof before, "written after export %d", earlier);
  }
  Say(stderr,
      "Error: The layout swings between two states: export %d asks for the numbers %s, so "
      "exporting again would not settle it.\n",
      round, before);
  if (moving[0] != '\0') Say(stderr, "Trading places: %s.\n", moving);
  // The advice differs by whether any page runs over its sheets.
  if (spilling[0] != '\0') {
    Say(stderr,
        "Running over: %s. Shorten such a page by a line or two, or add a page break in it, "
        "so that the pages fit their sheets whatever their numbers read.\n",
        spilling);
  } else {
    Say(stderr,
        "Shorten the page before each of them, or add a page break there, so that the pages "
        "fit their sheets whatever their numbers read.\n");
  }
}

// The earlier state (0: execute's numbers, k: after export k) that holds
// these numbers, or -1.
int EarlierState(const Settle& s, uint64_t numbers) {
  // Linear search that answers the earliest matching state.
  for (int k = 0; k < s.writtenCount; ++k) {
    if (s.written[k] == numbers) return k;
  }
  return -1;
}

enum class Round { Agree, Renumbered, Stop };

Round RunRound(Settle* s, int round, VerifyRun* run) {
  // A failed export (cause already said) stops the rounds before any verify.
  if (!Export(*s, round)) return Round::Stop;
  static char shown[4096];
  RunVerifyBook(s->input, s->markdownPaths, s->count, s->pdfPath, false, run);
  // Only the first comparison records shownNumbers, the numbers the document held before any fix.
  if (s->writtenCount == 0 && run->step == VerifyStep::Compared) {
    s->written[s->writtenCount++] = run->shownNumbers;
  }
  // Formatted once, the findings text serves every line the round prints.
  ReportVerdict verdict = ReportVerdictOf(*run);
  DescribeFindings(*run, shown, sizeof shown);
  const char* separator = shown[0] != '\0' ? "; " : "";
  if (verdict == ReportVerdict::Agree) {
    Say(stderr, "export %d: %s%sthe numbers agree\n", round, shown, separator);
    return Round::Agree;
  }
  // problemFile picks which Markdown file the report lines name.
  const ReportPaths paths = {s->markdownPaths[run->problemFile], s->pdfPath};
  if (verdict != ReportVerdict::Fixable) {
    Say(stderr, "export %d: the numbers cannot be settled:\n", round);
    ForEachReportLine(*run, paths, PrintErrorLine, nullptr);
    return Round::Stop;
  }
  // sheetNumbers is what a fix would write; if an earlier state held them, fixing would only
  // return to it.
  int earlier = EarlierState(*s, run->sheetNumbers);
  if (earlier >= 0) {
    Say(stderr, "export %d: %s; not renumbered\n", round, shown);
    ReportSwing(*run, round, earlier);
    return Round::Stop;
  }
  // The last allowed round does not renumber, since no further export would check the fix.
  if (round >= s->maxExports) {
    Say(stderr, "export %d: %s; not renumbered\n", round, shown);
    Say(stderr,
        "Error: The numbers still disagree with the PDF after %d export%s (--max-exports %d); "
        "the document holds the numbers of the last PDF.\n",
        round, round == 1 ? "" : "s", s->maxExports);
    return Round::Stop;
  }
  // The backup made by the numbering at the start stays the only one.
  JobInput fixInput = s->input;
  fixInput.noBackup = 1;
  // run is reused for the fix, so the compare results are replaced by the fix's.
  RunVerifyBook(fixInput, s->markdownPaths, s->count, s->pdfPath, true, run);
  // The renumbering counts only when the fix step was reached and the file was written.
  if (run->step != VerifyStep::FixDone || run->fix.outcome != FixOutcome::Written) {
    Say(stderr, "export %d: %s; the renumbering failed:\n", round, shown);
    ForEachReportLine(*run, paths, PrintErrorLine, nullptr);
    return Round::Stop;
  }
  // The numbers just written join the history so a later round can see the layout return to them.
  s->written[s->writtenCount++] = run->sheetNumbers;
  Say(stderr, "export %d: %s; renumbered\n", round, shown);
  return Round::Renumbered;
}

int Rounds(Settle* s) {
  // Static because the run is reused across rounds; after Agree it still holds the sheet count
  // printed.
  static VerifyRun run;
  for (int round = 1; round <= s->maxExports; ++round) {
    switch (RunRound(s, round, &run)) {
      case Round::Agree:
        Say(stdout, "The page numbers agree with the PDF's %d sheet%s after %d export%s.\n",
            run.sheetCount, run.sheetCount == 1 ? "" : "s", round, round == 1 ? "" : "s");
        return kExitAgree;
      case Round::Stop: return kExitStopped;
      case Round::Renumbered: break;
    }
  }
  // Falling out of the loop also answers kExitStopped.
  return kExitStopped;
}

}  // namespace

int RunSettle(const CliRequest& request, const JobInput& input) {
  // Static, so its large buffers are not on the stack; every field a round reads is set again
  // here.
  static Settle s;
  s.input = input;
  s.timeout = request.exportTimeout > 0 ? request.exportTimeout : kDefaultTimeout;
  s.maxExports = request.maxExports > 0 ? request.maxExports : kDefaultMaxExports;
  s.writtenCount = 0;
  int files = request.fileCount;
  // A single argument is always the Markdown; the last of two or more is the PDF when its name
  // ends in .pdf.
  bool pdfGiven = files >= 2 && HasPdfExtension(request.files[files - 1]);
  s.markdownPaths = request.files;
  s.count = pdfGiven ? files - 1 : files;
  static char defaultPdf[kJobPathSize];
  if (pdfGiven) {
    s.pdfPath = request.files[files - 1];
  } else if (request.book) {
    return UsageError("give the book's PDF after its Markdown files");
  } else if (files > 1) {
    return UsageError("give one Markdown file and its PDF (a book with --continue)");
  } else if (DefaultPdfPath(request.files[0], defaultPdf, sizeof defaultPdf)) {
    s.pdfPath = defaultPdf;
  } else {
    return UsageError("the PDF's name cannot be made from the Markdown file's: give it");
  }
  // Reached when a PDF was given after several Markdown files without --continue.
  if (s.count > 1 && !request.book) {
    return UsageError("give one Markdown file and its PDF (a book with --continue)");
  }
  for (int f = 0; f < s.count; ++f) {
    if (HasPdfExtension(s.markdownPaths[f])) {
      return UsageError("a PDF is given last, after the Markdown files");
    }
  }
  // Argument errors are all reported before the PDF support check and before anything is numbered.
  if (!FillCommand(request.exportCommand, s, s.command, sizeof s.command)) {
    return UsageError("the export command is too long with the paths filled in, or a path cannot be quoted");
  }
  if (!PdfSupportBuiltIn()) {
    PrintUtf8(stderr, "foliostamp-cli settle: this foliostamp-cli was built without PDF support\n");
    return kExitUsage;
  }
  // Numbering runs once before any export; if any file's numbering did not end Done, nothing is
  // exported.
  if (!NumberDocument(s)) return kExitStopped;
  return Rounds(&s);
}
