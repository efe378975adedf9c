/*
 * Turns the tool's arguments into a CliRequest, checks each option's value and which options go
 * with which command, and holds the help texts that CliHelp picks by command. ParseCliArguments
 * walks the arguments once: the first plain word is the command, later plain words are files, and
 * each option is looked up in kOptions and handed to TakeValue. TakeValue checks a value and
 * writes it to Settings or TextSlots only when apply is set; the request's own fields are filled
 * either way. The caller parses twice, first without apply to find usage errors and the settings
 * path, then with apply after the settings file is loaded, so the command line's values replace
 * the file's. CheckCliCombination ends every parse and is run again by the caller once the file
 * list is expanded.
 */
#include "cli/cli_options.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <charconv>

#include "common/numbers.h"
#include "common/store.h"
#include "common/utf8_text.h"

namespace {

// clang-format off
const char kGeneralHelp[] =
    "Usage: foliostamp-cli execute|delete|undo|check [options] FILE...\n"
    "       foliostamp-cli verify [--fix] FILE.md FILE.pdf\n"
    "       foliostamp-cli settle --export CMD [options] FILE.md [FILE.pdf]\n"
    "       foliostamp-cli COMMAND --help\n"
    "\n"
    "  execute   add page numbers after every page break (backup in FILE.bak)\n"
    "  delete    remove the page numbers and heading annotations again\n"
    "  undo      copy FILE.bak back over FILE\n"
    "  check     say which files execute would change; change nothing\n"
    "  verify    compare the numbers with the PDF exported from FILE.md, and\n"
    "            with --fix renumber it to match (see foliostamp-cli verify --help)\n"
    "  settle    execute, then export with CMD and renumber until the numbers\n"
    "            agree with the PDF (see foliostamp-cli settle --help)\n"
    "\n"
    "Options start from Foliostamp.ini in the current directory, if it exists.\n"
    "  --settings PATH          read options from PATH instead\n"
    "  --no-settings            ignore Foliostamp.ini\n"
    "  --toc-pages N            pages a [TOC] line stands for, a whole number\n"
    "                           from 0 (0 and 1 both count it as one page)\n"
    "  --front-pages N          the first N pages are front matter, numbered i, ii,\n"
    "                           ... without a total; the body is numbered from 1\n"
    "                           with its own total (0 to 3999; 0: none)\n"
    "  --header TEXT            header shown before the page number\n"
    "  --skip LIST              page numbers from 1 to 9999, separated by commas\n"
    "                           or spaces: after page n, leave one number out\n"
    "                           for each n listed ('' for none)\n"
    "  --font-size N            font size in percent, a positive number (80, 72.5)\n"
    "  --color black|gray|TEXT  colour of the page number\n"
    "  --position right|center  alignment of the page number\n"
    "  --format slash|paren     \" 2 / 5\" or \" ( 2 / 5 )\"\n"
    "  --keep-backup            refuse to work while FILE.bak exists\n"
    "  --first-page             number the first page too\n"
    "  --annotate-headings      add page numbers to headings for the TOC\n"
    "  --no-keep-backup, --no-first-page, --no-annotate-headings\n"
    "  --no-backup              execute, delete or settle: make no FILE.bak\n"
    "                           (for files kept under version control)\n"
    "  --export CMD             settle: the command that exports the PDF, with\n"
    "                           {md} and {pdf} for the paths; also\n"
    "                           --export-timeout SECONDS, --max-exports N\n"
    "  -o, --output PATH        execute or delete: write the new text to PATH\n"
    "                           (- for standard output) and leave FILE as it\n"
    "                           is, without a backup; FILE may be - for\n"
    "                           standard input\n"
    "  --continue               execute, check or settle: number the files as\n"
    "                           one book, in the order given, with its total\n"
    "  -h, --help               this help (after a command: that command's)\n"
    "  -V, --version            the version\n"
    "\n"
    "Results go to standard output, errors and refusals to standard error.\n"
    "\n"
    "Examples:\n"
    "  foliostamp-cli execute --first-page guide.md\n"
    "  foliostamp-cli execute -o - - < guide.md > numbered.md\n"
    "  foliostamp-cli check guide.md || echo \"numbers out of date\"\n"
    "  foliostamp-cli settle --export 'scripts/export.sh {md} {pdf}' guide.md\n"
    "  git show HEAD:guide.md | foliostamp-cli check -\n"
    "  foliostamp-cli execute --continue ch1.md ch2.md ch3.md\n"
    "  foliostamp-cli verify --fix guide.md guide.pdf\n"
    "\n"
    "Exit status: 0 when every file was done (check: none would change),\n"
    "1 when any was refused or failed (check: any would change), 2 on a\n"
    "usage error.\n";

// What every numbering command takes, shown in each command's help.
#define FOLIOSTAMP_NUMBERING_OPTIONS \
    "Options (they start from Foliostamp.ini in the current directory):\n" \
    "  --settings PATH, --no-settings\n" \
    "  --toc-pages N (from 0), --front-pages N (0 to 3999), --header TEXT,\n" \
    "  --skip LIST (the body's page numbers, 1 to 9999,\n" \
    "  commas or spaces), --font-size N (a positive number),\n" \
    "  --color black|gray|TEXT, --position right|center, --format slash|paren,\n" \
    "  --first-page, --annotate-headings, --keep-backup and their --no- forms\n"

// Per-command help, returned by CliHelp when --help follows the command word; the numbering
// commands share the option lines of FOLIOSTAMP_NUMBERING_OPTIONS, joined in by string literal
// concatenation.
const char kExecuteHelp[] =
    "Usage: foliostamp-cli execute [options] FILE...\n"
    "\n"
    "Adds a page-number line after every page break of each FILE (and at the\n"
    "top with --first-page), after copying FILE to FILE.bak. Prints\n"
    "\"Total N pages.\" for each file.\n"
    "\n"
    FOLIOSTAMP_NUMBERING_OPTIONS
    "  --no-backup        make no FILE.bak (for files kept under version control)\n"
    "  -o, --output PATH  write the numbered text to PATH (- for standard\n"
    "                     output) and leave FILE as it is; FILE may be -\n"
    "  --continue         number the files as one book, in the order given\n"
    "\n"
    "Exit status: 0 when every file was numbered, 1 when any was refused or\n"
    "failed, 2 on a usage error.\n";

const char kDeleteHelp[] =
    "Usage: foliostamp-cli delete [options] FILE...\n"
    "\n"
    "Removes the page-number lines and heading annotations from each FILE,\n"
    "after copying FILE to FILE.bak. Prints \"Total N pages.\" for each file.\n"
    "\n"
    "  --settings PATH, --no-settings, --keep-backup, --no-keep-backup\n"
    "  --no-backup        make no FILE.bak (for files kept under version control)\n"
    "  -o, --output PATH  write the text to PATH (- for standard output) and\n"
    "                     leave FILE as it is; FILE may be -\n"
    "\n"
    "Exit status: 0 when every file was done, 1 when any was refused or\n"
    "failed, 2 on a usage error.\n";

const char kUndoHelp[] =
    "Usage: foliostamp-cli undo FILE...\n"
    "\n"
    "Copies the backup of each FILE (FILE with .bak in place of its extension)\n"
    "back over FILE, without asking. Prints \"Done undo.\" for each file.\n"
    "\n"
    "Exit status: 0 when every file was restored, 1 when any was not, 2 on a\n"
    "usage error.\n";

const char kCheckHelp[] =
    "Usage: foliostamp-cli check [options] FILE...\n"
    "\n"
    "Tells whether execute would change each FILE; writes nothing. FILE may\n"
    "be - for standard input. Prints nothing for a file that is up to date,\n"
    "\"FILE: page numbers are out of date (Total N pages.)\" on standard\n"
    "output for one that is not, and \"FILE: \" with the error on standard\n"
    "error for one that cannot be read.\n"
    "\n"
    FOLIOSTAMP_NUMBERING_OPTIONS
    "  --continue   check the files as one book, in the order given\n"
    "\n"
    "Exit status: 0 when no file would change, 1 when any would change or\n"
    "cannot be read, 2 on a usage error.\n";

const char kSettleHelp[] =
    "Usage: foliostamp-cli settle --export CMD [options] FILE.md [FILE.pdf]\n"
    "       foliostamp-cli settle --export CMD --continue [options] CH1.md... BOOK.pdf\n"
    "\n"
    "Numbers FILE.md as execute does (after copying it to FILE.bak), runs CMD to\n"
    "export the PDF, and compares the numbers with it as verify does; while they\n"
    "disagree, renumbers the document as verify --fix does and exports again.\n"
    "The backup made at the start is the only one: undo gives back the document\n"
    "as it was before settle. FILE.pdf defaults to FILE with .pdf.\n"
    "\n"
    "CMD is one command line for /bin/sh -c (cmd.exe /c on Windows); {md} and\n"
    "{pdf} in it become the Markdown file (a book's files, in order) and the\n"
    "PDF, quoted for that shell. Its output goes to standard error, with one\n"
    "line per export saying what the PDF showed and what was changed.\n"
    "\n"
    FOLIOSTAMP_NUMBERING_OPTIONS
    "  --no-backup             make no FILE.bak\n"
    "  --continue              number the files as one book, exported into one PDF\n"
    "  --export CMD            the command that exports the PDF (required)\n"
    "  --export-timeout SECS   stop CMD after SECS seconds (default 300)\n"
    "  --max-exports N         give up after N exports (default 5)\n"
    "\n"
    "Example:\n"
    "  foliostamp-cli settle --export 'scripts/export.sh {md} {pdf}' guide.md\n"
    "\n"
    "Exit status: 0 when the numbers agree with the PDF, 1 when the export\n"
    "fails, the exports run out, or the layout swings between two states (the\n"
    "document then holds the last numbers written), 2 on a usage error.\n";
// clang-format on

enum class Kind { Text, Color, Position, Format, Switch, Settings, Output, Book, NoBackup, Export, Count };

// How a text option's value is checked before it replaces the settings
// file's text (which the jobs read leniently).
enum class Check { Any, WholeFromZero, FrontPages, SkipList, PositiveNumber };

// One row of kOptions: how an argument's value is taken and where it goes. FindOption matches the
// name exactly, so an abbreviation or a longer word is an unknown option.
struct Option {
  const char* name;
  Kind kind;
  int index;      // TextSlots index for texts, Settings index for the rest
  // For Kind::Count it is not a setting but picks the field: 1 for exportTimeout, 2 for
  // maxExports.
  int value;      // what a switch sets
  Check check;
  unsigned text;  // the CliTextFlag a text option sets
};

// clang-format off
const Option kOptions[] = {
  {"--toc-pages",            Kind::Text,     kTocPageCount,       0, Check::WholeFromZero,  kSetTocPages},
  {"--front-pages",          Kind::Text,     kFrontPages,         0, Check::FrontPages,     kSetFrontPages},
  {"--header",               Kind::Text,     kHeaderText,         0, Check::Any,            kSetHeader},
  {"--skip",                 Kind::Text,     kSkipPages,          0, Check::SkipList,       kSetSkip},
  {"--font-size",            Kind::Text,     kFontSizePercent,    0, Check::PositiveNumber, kSetFontSize},
  {"--color",                Kind::Color,    kColorChoice,        0, Check::Any,            kSetColor},
  {"--position",             Kind::Position, kPositionChoice,     0, Check::Any,            0},
  {"--format",               Kind::Format,   kFormatChoice,       0, Check::Any,            0},
  {"--keep-backup",          Kind::Switch,   kKeepExistingBackup, 1, Check::Any,            0},
  {"--no-keep-backup",       Kind::Switch,   kKeepExistingBackup, 0, Check::Any,            0},
  {"--first-page",           Kind::Switch,   kNumberFirstPage,    1, Check::Any,            0},
  {"--no-first-page",        Kind::Switch,   kNumberFirstPage,    0, Check::Any,            0},
  {"--annotate-headings",    Kind::Switch,   kAnnotateHeadings,   1, Check::Any,            0},
  {"--no-annotate-headings", Kind::Switch,   kAnnotateHeadings,   0, Check::Any,            0},
  {"--no-backup",            Kind::NoBackup, 0,                   0, Check::Any,            0},
  {"--settings",             Kind::Settings, 0,                   0, Check::Any,            0},
  {"--output",               Kind::Output,   0,                   0, Check::Any,            0},
  {"-o",                     Kind::Output,   0,                   0, Check::Any,            0},
  {"--continue",             Kind::Book,     0,                   0, Check::Any,            0},
  {"--export",               Kind::Export,   0,                   0, Check::Any,            0},
  {"--export-timeout",       Kind::Count,    0,                   1, Check::Any,            0},
  {"--max-exports",          Kind::Count,    0,                   2, Check::Any,            0},
};
// clang-format on

// The skip table counts pages 1 to 9999; a larger number would be passed over.
constexpr int32_t kHighestSkip = 9999;

// Compares only the first nameLength bytes of the argument, the part before any '=', and requires
// the table name to have that same length; for "--skip=3" nameLength is 6 and only "--skip"
// matches, while "--skipx" matches nothing.
const Option* FindOption(const char* argument, size_t nameLength) {
  for (const Option& option : kOptions) {
    if (strlen(option.name) == nameLength && strncmp(option.name, argument, nameLength) == 0) {
      return &option;
    }
  }
  return nullptr;
}

// Index of value among the choices, or -1.
int Choice(const char* value, const char* first, const char* second) {
  if (strcmp(value, first) == 0) return 0;
  if (strcmp(value, second) == 0) return 1;
  return -1;
}

// A value as the error line shows it: cut short, and with control bytes as
// '?', so the line stays one line.
const char* Shown(const char* value) {
  // One static buffer serves every call, so each result must be used before the next call; each
  // error message here calls it once. The kept prefix is at most 68 bytes as Utf8PrefixLength
  // measures it, so 68 bytes plus "..." plus the terminator fit the 72.
  static char shown[72];
  size_t length = Utf8PrefixLength(value, strlen(value), sizeof shown - 4);
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    shown[i] = c < 0x20 || c == 0x7F ? '?' : value[i];
  }
  // Only a value cut short gets the ellipsis; comparing with the full length shows whether
  // anything was left out.
  if (length < strlen(value)) {
    memcpy(shown + length, "...", 3);
    length += 3;
  }
  shown[length] = '\0';
  return shown;
}

bool Fail(char* error, size_t size, const char* name, const char* wanted, const char* value) {
  snprintf(error, size, "%s takes %s, not '%s'", name, wanted, Shown(value));
  return false;
}

// Decimal digits only, from first to last, as a 32-bit value.
bool ReadDigits(const char* first, const char* last, int32_t* value) {
  // The first character must be a digit because std::from_chars accepts a leading minus sign for
  // signed types, so "-5" would otherwise read as -5. A value above 2147483647 fails as out of
  // range, and the ptr test refuses trailing bytes: "12a" stops at 'a' and fails, while "007"
  // reads as 7.
  if (first == last || *first < '0' || *first > '9') return false;
  std::from_chars_result read = std::from_chars(first, last, *value);
  return read.ec == std::errc() && read.ptr == last;
}

bool IsWholeFromZero(const char* value) {
  int32_t number = 0;
  return ReadDigits(value, value + strlen(value), &number);
}

// The value of a text IsWholeFromZero takes.
int32_t ReadDigitsValue(const char* value) {
  // Gives 0 for text that ReadDigits refuses, since number starts at 0 and is not changed then; it
  // is only called after IsWholeFromZero has accepted the text.
  int32_t number = 0;
  ReadDigits(value, value + strlen(value), &number);
  return number;
}

bool IsSkipSeparator(char c) { return c == ',' || c == ' '; }

// Page numbers from 1, separated by commas or spaces; none at all is an
// empty list.
bool IsSkipList(const char* value) {
  const char* p = value;
  // Runs of separators are skipped one byte at a time, so ",, 3" and "3 ,7" are valid, and a value
  // of only separators, or an empty one, is an empty list.
  while (*p != '\0') {
    if (IsSkipSeparator(*p)) {
      ++p;
      continue;
    }
    const char* end = p;
    while (*end != '\0' && !IsSkipSeparator(*end)) ++end;
    int32_t page = 0;
    // Each token is the bytes up to the next separator or the end; ReadDigits needs all of them to
    // be digits, so "3-5" or "0x4" fails, and 0 or 10000 fall outside the table's range.
    if (!ReadDigits(p, end, &page) || page < 1 || page > kHighestSkip) return false;
    p = end;
  }
  return true;
}

// Digits with an optional fraction ("80", "72.5"), above zero.
bool IsPositiveNumber(const char* value) {
  // Only the first '.' splits the value, so in "1.2.3" the fraction "2.3" holds a non-digit and
  // fails.
  const char* end = value + strlen(value);
  const char* dot = strchr(value, '.');
  int32_t whole = 0;
  // The whole part must be at least one digit: ".5" gives an empty range and fails, as does "-1".
  if (!ReadDigits(value, dot != nullptr ? dot : end, &whole)) return false;
  bool nonZero = whole > 0;
  if (dot != nullptr) {
    // A trailing dot, as in "80.", has no fraction digits and is refused.
    if (dot + 1 == end) return false;
    for (const char* p = dot + 1; p < end; ++p) {
      if (*p < '0' || *p > '9') return false;
      // The value counts as zero only when every digit is zero: "0.0" and "00" are refused, while
      // "0.25" passes through its '2'.
      nonZero = nonZero || *p != '0';
    }
  }
  return nonZero;
}

bool CheckText(const Option& option, const char* value, char* error, size_t errorSize) {
  switch (option.check) {
    case Check::Any: return true;
    case Check::WholeFromZero:
      // Each case returns true on success; on failure Fail writes the message and returns false,
      // so the || gives the result either way.
      return IsWholeFromZero(value) || Fail(error, errorSize, option.name, "a whole number from 0", value);
    case Check::FrontPages:
      // Roman numerals are written up to kHighestRoman.
      return (IsWholeFromZero(value) && ReadDigitsValue(value) <= kHighestRoman) ||
             Fail(error, errorSize, option.name, "a whole number from 0 to 3999", value);
    case Check::SkipList:
      return IsSkipList(value) ||
             Fail(error, errorSize, option.name,
                  "page numbers from 1 to 9999 separated by commas or spaces", value);
    case Check::PositiveNumber:
      return IsPositiveNumber(value) ||
             Fail(error, errorSize, option.name, "a positive number such as 80 or 72.5 (no %)", value);
  }
  // Reached only if option.check holds a value outside the enum; every listed case returns above.
  return true;
}

bool TooLong(char* error, size_t size, const char* name) {
  snprintf(error, size, "the value of %s is longer than 31999 bytes", name);
  return false;
}

// Checks one option's value and, with apply, stores it.
bool TakeValue(const Option& option, const char* value, bool apply, CliRequest* request,
               char* error, size_t errorSize) {
  // The flag is recorded before the value is checked; the Position and Format rows carry 0 and
  // record nothing. textsGiven lets the settings-text check in the caller skip a slot the command
  // line replaces.
  request->textsGiven |= option.text;
  switch (option.kind) {
    case Kind::Text:
      // The length test comes before the content check, so an over-long value gets the length
      // message even when its content would also be refused.
      if (strlen(value) >= kTextSlotSize) return TooLong(error, errorSize, option.name);
      if (!CheckText(option, value, error, errorSize)) return false;
      if (apply) SetTextSlot(option.index, value);
      return true;
    case Kind::Color: {
      // Black is 0 and gray 1; any other text is a custom colour, stored as choice 2 with the text
      // in kCustomColor, and only its length is checked here.
      int choice = Choice(value, "black", "gray");
      if (choice < 0 && strlen(value) >= kTextSlotSize) return TooLong(error, errorSize, option.name);
      if (apply) {
        Settings[kColorChoice] = choice < 0 ? 2 : choice;
        if (choice < 0) SetTextSlot(kCustomColor, value);
      }
      return true;
    }
    case Kind::Position:
    case Kind::Format: {
      bool position = option.kind == Kind::Position;
      // Right and slash are 0, center and paren 1, written to kPositionChoice or kFormatChoice
      // through option.index.
      int choice = position ? Choice(value, "right", "center") : Choice(value, "slash", "paren");
      if (choice < 0) {
        return Fail(error, errorSize, option.name, position ? "right or center" : "slash or paren", value);
      }
      if (apply) Settings[option.index] = choice;
      return true;
    }
    case Kind::Settings:
      // These three keep a pointer to the argument text, not a copy, and are set with or without
      // apply, so the first parse already knows the settings path and the output.
      request->settingsPath = value;
      return true;
    case Kind::Output:
      request->outputPath = value;
      return true;
    case Kind::Export:
      request->exportCommand = value;
      return true;
    case Kind::Count: {
      // A day at most for an export, a hundred exports at most.
      int32_t count = 0;
      // Zero is refused, which keeps it free to mean "not given" in CheckCliCombination;
      // --export-timeout 0 or --max-exports 101 is a usage error.
      int32_t highest = option.value == 1 ? 86400 : 100;
      if (!ReadDigits(value, value + strlen(value), &count) || count < 1 || count > highest) {
        char wanted[64];
        snprintf(wanted, sizeof wanted, "a whole number from 1 to %d", highest);
        return Fail(error, errorSize, option.name, wanted, value);
      }
      (option.value == 1 ? request->exportTimeout : request->maxExports) = count;
      return true;
    }
    // ParseCliArguments handles these kinds itself and never passes them here.
    case Kind::Switch:
    case Kind::Book:
    case Kind::NoBackup:
      break;
  }
  return true;
}

CliCommand CommandNamed(const char* word) {
  // Only the five commands this parser knows; verify is recognized by the caller before parsing,
  // so here it would be an unknown command.
  if (strcmp(word, "execute") == 0) return CliCommand::Execute;
  if (strcmp(word, "delete") == 0) return CliCommand::Delete;
  if (strcmp(word, "undo") == 0) return CliCommand::Undo;
  if (strcmp(word, "check") == 0) return CliCommand::Check;
  if (strcmp(word, "settle") == 0) return CliCommand::Settle;
  return CliCommand::None;
}

bool Refuse(char* error, size_t size, const char* reason) {
  snprintf(error, size, "%s", reason);
  return false;
}

}  // namespace

bool CheckCliCombination(const CliRequest& r, char* error, size_t errorSize) {
  // Settle counts as rewriting, so it passes the first --output tests with one file and is caught
  // by the later settle check instead; the order of the tests fixes which message a request gets.
  bool settle = r.command == CliCommand::Settle;
  bool rewriting = r.command == CliCommand::Execute || r.command == CliCommand::Delete || settle;
  if (r.outputPath != nullptr) {
    if (!rewriting) return Refuse(error, errorSize, "--output is for execute and delete");
    if (r.fileCount != 1) return Refuse(error, errorSize, "--output takes exactly one input file");
    if (r.book) return Refuse(error, errorSize, "--output and --continue do not go together");
  }
  if (r.book && r.command != CliCommand::Execute && r.command != CliCommand::Check && !settle) {
    return Refuse(error, errorSize, "--continue is for execute, check and settle");
  }
  if (r.noBackup && !rewriting) {
    return Refuse(error, errorSize, "--no-backup is for execute, delete and settle");
  }
  // Zero in exportTimeout and maxExports means the option was not given, since TakeValue accepts
  // only counts from 1.
  if (!settle && (r.exportCommand != nullptr || r.exportTimeout != 0 || r.maxExports != 0)) {
    return Refuse(error, errorSize, "--export, --export-timeout and --max-exports are for settle");
  }
  if (settle && r.outputPath != nullptr) {
    return Refuse(error, errorSize, "--output is for execute and delete");
  }
  if (settle && r.exportCommand == nullptr) return Refuse(error, errorSize, "settle needs --export CMD");
  // The null test above must come first, since this one reads the command's first byte.
  if (settle && r.exportCommand[0] == '\0') return Refuse(error, errorSize, "--export needs a command");
  int standardInputs = 0;
  // Counting over the whole list keeps the result right when this runs again on the expanded file
  // list.
  for (int i = 0; i < r.fileCount; ++i) {
    if (strcmp(r.files[i], "-") == 0) ++standardInputs;
  }
  // Standard input can be read only once, and only check or a run with --output reads it.
  if (standardInputs > 1) return Refuse(error, errorSize, "standard input (-) can be read only once");
  if (standardInputs > 0 && r.outputPath == nullptr && r.command != CliCommand::Check) {
    return Refuse(error, errorSize, "standard input (-) is read by check, or with --output");
  }
  return true;
}

const char* CliHelp(CliCommand command) {
  switch (command) {
    case CliCommand::Execute: return kExecuteHelp;
    case CliCommand::Delete: return kDeleteHelp;
    case CliCommand::Undo: return kUndoHelp;
    case CliCommand::Check: return kCheckHelp;
    case CliCommand::Settle: return kSettleHelp;
    case CliCommand::None: break;
  }
  // CliCommand::None, as with "--help" given before any command word, gets the general help.
  return kGeneralHelp;
}

CliParse ParseCliArguments(int argc, const char* const* argv, bool apply, CliRequest* request,
                           char* error, size_t errorSize) {
  // Every field but files is reset, so the second parse with apply starts from the same empty
  // request; files must have room for argc entries, as every plain word after the command is
  // stored there.
  request->command = CliCommand::None;
  request->settingsPath = nullptr;
  request->noSettings = false;
  request->outputPath = nullptr;
  request->book = false;
  request->noBackup = false;
  request->textsGiven = 0;
  request->exportCommand = nullptr;
  request->exportTimeout = 0;
  request->maxExports = 0;
  request->fileCount = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // A lone "-" is not an option but a file name, standing for standard input; after "--" every
    // argument is a command word or a file, even one starting with '-'.
    bool isOption = !optionsEnded && argument[0] == '-' && argument[1] != '\0';
    if (!isOption) {
      // The first plain word is the command wherever it stands, so options may come before it:
      // "--first-page execute a.md" works.
      if (request->command == CliCommand::None) {
        request->command = CommandNamed(argument);
        if (request->command == CliCommand::None) {
          snprintf(error, errorSize, "unknown command '%s' (execute, delete, undo, check, verify or settle)", Shown(argument));
          return CliParse::Usage;
        }
      } else {
        request->files[request->fileCount++] = argument;
      }
      continue;
    }
    if (strcmp(argument, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    // Help returns at once with the command parsed so far: "execute --help" gives execute's help,
    // "--help execute" the general one. Later arguments are not checked.
    if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) return CliParse::Help;
    if (strcmp(argument, "--version") == 0 || strcmp(argument, "-V") == 0) return CliParse::Version;
    // --no-settings is not in kOptions, so "--no-settings=x" is an unknown option.
    if (strcmp(argument, "--no-settings") == 0) {
      request->noSettings = true;
      continue;
    }
    const char* equals = strchr(argument, '=');
    // The name ends at the first '=', so "--header=a=b" takes "a=b" as the header.
    size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - argument) : strlen(argument);
    const Option* option = FindOption(argument, nameLength);
    if (option == nullptr) {
      // Shown keeps control bytes out of the message, and the precision limits it to the name
      // part, at most 60 bytes.
      snprintf(error, errorSize, "unknown option '%.*s'", static_cast<int>(nameLength > 60 ? 60 : nameLength),
               Shown(argument));
      return CliParse::Usage;
    }
    // These kinds take no value; --continue and --no-backup set request fields on either pass,
    // while a switch writes its setting only with apply.
    if (option->kind == Kind::Switch || option->kind == Kind::Book || option->kind == Kind::NoBackup) {
      if (equals != nullptr) {
        snprintf(error, errorSize, "%s takes no value", option->name);
        return CliParse::Usage;
      }
      if (option->kind == Kind::Book) request->book = true;
      if (option->kind == Kind::NoBackup) request->noBackup = true;
      if (apply && option->kind == Kind::Switch) Settings[option->index] = option->value;
      continue;
    }
    const char* value = equals != nullptr ? equals + 1 : nullptr;
    if (value == nullptr) {
      // A separate value is the next argument whatever it looks like, so "--header -x" takes "-x"
      // and "--header --" takes "--".
      if (i + 1 >= argc) {
        snprintf(error, errorSize, "%s needs a value", option->name);
        return CliParse::Usage;
      }
      value = argv[++i];
    }
    if (!TakeValue(*option, value, apply, request, error, errorSize)) return CliParse::Usage;
  }
  // These checks come after the loop, so help or version asked anywhere wins over a missing
  // command or file.
  if (request->command == CliCommand::None) {
    snprintf(error, errorSize, "no command given (execute, delete, undo, check, verify or settle)");
    return CliParse::Usage;
  }
  if (request->fileCount == 0) {
    snprintf(error, errorSize, "no file given");
    return CliParse::Usage;
  }
  // Reached only when every argument parsed; a refused combination leaves its reason in error like
  // any other usage error.
  return CheckCliCombination(*request, error, errorSize) ? CliParse::Run : CliParse::Usage;
}
