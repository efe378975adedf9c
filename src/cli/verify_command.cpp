/*
 * Runs the verify command. RunVerifyCommand parses the options and checks the file arguments,
 * refusing pipes, devices and folders. It then verifies either a spooled copy of standard input
 * through RunVerify or the named files through RunVerifyBook. Report prints the report lines,
 * results to standard output and errors to standard error, and turns the verdict into the exit
 * status. The VerifyRun and the spool are static and hold one run's results.
 */
#include "cli/verify_command.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli_platform.h"
#include "files/file_ops.h"
#include "verify/verify_report.h"
#include "verify/verify_run.h"

namespace {

// Exit statuses: numbers agree (or were fixed), disagreement or an unusable file, usage error.
constexpr int kExitAgree = 0;
constexpr int kExitDisagree = 1;
constexpr int kExitUsage = 2;

const char kVerifyUsage[] =
    "Usage: foliostamp-cli verify [--fix] FILE.md FILE.pdf\n"
    "       foliostamp-cli verify - FILE.pdf\n"
    "       foliostamp-cli verify [--fix] --continue CH1.md CH2.md... BOOK.pdf\n"
    "\n"
    "Finds on which sheet of the PDF each page-number line of the Markdown file\n"
    "landed. Reports every page that runs over more than one sheet, every\n"
    "number that does not stand on its sheet or whose total is not the PDF's\n"
    "number of sheets, and every annotated heading that reads another page\n"
    "than the sheet it is printed on. Settings files and numbering options\n"
    "play no part.\n"
    "With - the Markdown is read from standard input. With --continue the\n"
    "files are a book numbered by execute --continue and exported into one PDF.\n"
    "\n"
    "  --fix   rewrite the numbers in the Markdown file (after copying it to its\n"
    "          .bak file) so that they agree with the PDF: each page's number\n"
    "          becomes its sheet, the total the number of sheets, and each\n"
    "          heading's annotation the sheet it is printed on. Then export again.\n"
    "\n"
    "Results go to standard output, errors to standard error. Exit status: 0\n"
    "when the numbers agree (or were fixed), 1 when they do not or a file\n"
    "cannot be used, 2 on a usage error.\n";

// A Markdown argument of "-" reads standard input; reports name it by kStandardInputName.
const char kStandardInput[] = "-";
const char kStandardInputName[] = "(standard input)";

// Everything goes out through PrintUtf8: UTF-8 text with the platform's
// line ends, readable in a Windows console.
void Say(FILE* stream, const char* format, ...) {
  // Longer text is cut by vsnprintf; unlike settle's Say, nothing is flushed here.
  static char text[kReportLineSize + 2];  // a report line and its line end
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  PrintUtf8(stream, text);
}

int UsageError(const char* reason) {
  Say(stderr, "foliostamp-cli verify: %s (see foliostamp-cli verify --help)\n", reason);
  return kExitUsage;
}

// Results go to standard output, errors and refusals to standard error.
bool PrintReportLine(void*, ReportLineKind kind, const char* line) {
  // Answering true lets every report line through.
  Say(kind == ReportLineKind::Error ? stderr : stdout, "%s\n", line);
  return true;
}

int Report(const VerifyRun& run, const char* markdownPath, const char* pdfPath) {
  // Results go to standard output, errors to standard error: each in turn.
  fflush(stdout);
  // A PDF reader that cannot be loaded is treated like a build without PDF support: one message
  // and status 2 instead of a report.
  if (run.step == VerifyStep::PdfProblem && run.pdfStatus == PdfStatus::ModuleMissing) {
    PrintUtf8(stderr, "foliostamp-cli verify: the PDF reader (libfoliostamp_pdf.so) beside "
                      "this foliostamp-cli cannot be loaded\n");
    return kExitUsage;
  }
  ForEachReportLine(run, ReportPaths{markdownPath, pdfPath}, PrintReportLine, nullptr);
  // Every verdict but Agree, Fixable included, answers kExitDisagree.
  return ReportVerdictOf(run) == ReportVerdict::Agree ? kExitAgree : kExitDisagree;
}

// Standard input is kept in a scratch file in blocks, so that a document of
// any size is read as a file is.
int VerifyStandardInput(const char* pdfPath, VerifyRun* run) {
  static Spool spool;
  // The spool is ended only after RunVerify, since verify reads the document by its path.
  if (!SpoolStandardInput(&spool, true)) {
    Say(stderr, "Error: The Markdown text cannot be read from standard input.\n");
    return kExitDisagree;
  }
  RunVerify(BareJobInput(spool.path), pdfPath, false, run);
  EndSpool(&spool);
  return Report(*run, kStandardInputName, pdfPath);
}

// A pipe, a device or a folder given as a file would hang the reading or
// be misread: refused at once, checked on what was opened (without waiting).
bool RefuseOtherKinds(const char* const* files, int count) {
  for (int i = 0; i < count; ++i) {
    // "-" is skipped; every other file is opened without waiting and let go at once, and problems
    // other than NotAFile are left for the verify to report.
    if (strcmp(files[i], kStandardInput) == 0) continue;
    HeldFile probe;
    FileProblem problem = OpenHeldFile(files[i], false, &probe);
    LetGo(&probe);
    if (problem == FileProblem::NotAFile) {
      Say(stderr, "Error: Not a file.\n%s\n", files[i]);
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsVerifyCommand(int argc, const char* const* argv) {
  return argc >= 2 && strcmp(argv[1], "verify") == 0;
}

int RunVerifyCommand(int argc, const char* const* argv) {
  bool fix = false;
  bool book = false;
  // The Markdown files and then the PDF.
  const char** files = static_cast<const char**>(calloc(static_cast<size_t>(argc), sizeof(char*)));
  if (files == nullptr) return UsageError("not enough memory for the arguments");
  int fileCount = 0;
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    // Help anywhere on the line prints the usage and answers 0, whatever else was given.
    if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
      PrintUtf8(stdout, kVerifyUsage);
      return kExitAgree;
    }
    if (strcmp(argument, "--fix") == 0) {
      fix = true;
    } else if (strcmp(argument, "--continue") == 0) {
      book = true;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      char reason[160];
      snprintf(reason, sizeof reason, "unknown option '%.100s'", argument);
      return UsageError(reason);
    } else {
      files[fileCount++] = argument;
    }
  }
  // Without --continue exactly two files; with it, at least one chapter and the PDF.
  if (!book && fileCount != 2) return UsageError("give one Markdown file and one PDF file");
  if (book && fileCount < 2) return UsageError("give the book's Markdown files and then its PDF file");
  const char* pdf = files[fileCount - 1];
  if (strcmp(pdf, kStandardInput) == 0) {
    return UsageError("the PDF is read from a file, not from standard input (-)");
  }
  bool fromInput = false;
  // Only the Markdown positions are checked for "-".
  for (int f = 0; f < fileCount - 1; ++f) fromInput = fromInput || strcmp(files[f], kStandardInput) == 0;
  if (fromInput && book) return UsageError("a book is read from its files, not from standard input (-)");
  if (fromInput && fix) return UsageError("--fix rewrites a file: give its name, not -");
  if (!PdfSupportBuiltIn()) {
    PrintUtf8(stderr, "foliostamp-cli verify: this foliostamp-cli was built without PDF support\n");
    return kExitUsage;
  }
  if (RefuseOtherKinds(files, 2)) return kExitDisagree;
  static VerifyRun run;
  int exitCode = 0;
  if (fromInput) {
    exitCode = VerifyStandardInput(pdf, &run);
  } else {
    // One document is verified as a book of one file; the report names the file run.problemFile
    // points to.
    RunVerifyBook(BareJobInput(files[0]), files, fileCount - 1, pdf, fix, &run);
    exitCode = Report(run, files[run.problemFile], pdf);
  }
  fflush(stdout);
  fflush(stderr);
  return exitCode;
}
