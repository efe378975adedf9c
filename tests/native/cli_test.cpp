// foliostamp-cli as a script runs it: real files, its output and exit code.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "number_lines.h"

namespace {

// The page-break line the tool counts. A document with one kBreak has two pages, which is where
// the "Total 2 pages." expected throughout comes from.
const std::string kBreak = "<div style=\"page-break-after:always\"></div>";

// What one run of the tool left behind. exitCode is -1 when the shell did not exit normally, for
// example when it was killed by a signal, so that case never matches an expected 0, 1 or 2.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Each test gets a fresh TempFolder. Every Run works inside it, so tests share no files, but runs
// within one test see each other's results.
class CliTest : public ::testing::Test {
 protected:
  // Runs the tool in the temp folder with a shell-quoted argument string.
  Outcome Run(const std::string& arguments) {
    // If FOLIOSTAMP_CLI is unset, the test records a failure and the command runs 'false'. Every
    // case then fails on its exit code instead of the test crashing on a null pointer.
    const char* tool = getenv("FOLIOSTAMP_CLI");
    EXPECT_NE(tool, nullptr) << "FOLIOSTAMP_CLI names the tool";
    // The cd makes bare names like a.md resolve in the temp folder. TMPDIR points scratch files
    // there too, so a later listing can see whether one was left. The arguments are pasted in
    // unquoted, so cases can use shell syntax: quotes, $(printf ...) and "< file" redirections.
    std::string command = "cd '" + folder.root() + "' && TMPDIR='" + folder.root() + "' '" +
                          (tool ? tool : "false") + "' " + arguments + " >out.txt 2>err.txt";
    // system() returns a wait status, not the exit code. WIFEXITED and WEXITSTATUS unpack it, and
    // -1 marks a signal or other abnormal end.
    int status = system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // out.txt and err.txt live in the test folder and are rewritten by every Run. A test that
    // lists the folder sees them, and a case must not use these two names for its own files.
    outcome.out = ReadFileBytes(folder.Path("out.txt"));
    outcome.err = ReadFileBytes(folder.Path("err.txt"));
    return outcome;
  }
  TempFolder folder;
};

// Results on standard output; refusals, failures and usage errors on
// standard error, where a pipeline or `2>/dev/null` expects them.
TEST_F(CliTest, ExitCodesAndStreams) {
  // a.md has one break, so two pages. b.txt fails only because of its extension. c.bak has no c.md
  // beside it, so "undo c.md" can recreate c.md from it.
  WriteFileBytes(folder.Path("a.md"), "x\n" + kBreak + "\ny\n");
  WriteFileBytes(folder.Path("b.txt"), "x\n");
  WriteFileBytes(folder.Path("c.bak"), "restored");
  // A sentinel compared by pointer in the loop below. The empty-string cases are distinct non-null
  // literals, so only the cases written as usage take the one-line usage check.
  const char* usage = nullptr;  // exactly one line on standard error
  struct Case {
    const char* arguments;
    int exitCode;
    const char* out;
    const char* err;  // usage: one line
  };
  // Exit codes: 0 for success, 1 when a file failed or was refused, 2 for a usage error. The cases
  // run in order on the same folder, so later ones see what earlier ones did; the --keep-backup
  // refusal depends on the backup the earlier runs left. With several files, each result is headed
  // by the file's name, on the stream it belongs to.
  const Case cases[] = {
      {"execute a.md", 0, "Total 2 pages.\n", ""},
      {"--no-settings delete a.md", 0, "Total 2 pages.\n", ""},
      {"a.md execute", 2, "", usage},
      {"execute b.txt", 1, "", "Error: No .md file.\n"},
      {"execute a.md b.txt", 1, "a.md:\nTotal 2 pages.\n", "b.txt:\nError: No .md file.\n"},
      {"undo c.md", 0, "Done undo.\n", ""},
      {"undo missing.md", 1, "", "There is no .bak file.\n"},
      {"execute --keep-backup a.md", 1, "", "There is .bak file.\n"},
      {"", 2, "", usage},
      {"execute", 2, "", usage},
      {"print a.md", 2, "", usage},
      {"execute --frobnicate a.md", 2, "", usage},
      {"execute -x a.md", 2, "", usage},
      {"execute --position left a.md", 2, "", usage},
      {"execute --format dots a.md", 2, "", usage},
      {"execute a.md --toc-pages", 2, "", usage},
      {"execute --first-page=1 a.md", 2, "", usage},
      {"execute --settings missing.ini a.md", 2, "", usage},
      {"execute --settings . a.md", 2, "", usage},
      {"execute missing.md", 1, "", "Error: The file does not exist.\nmissing.md\n"},
      {"execute --header \"$(printf 'X\\nY')\" a.md", 1, "",
       "Error: Header, colour or font size text has a line break.\n"},
      {"execute -o x.md a.md b.txt", 2, "", usage},
      {"undo -o x.md a.md", 2, "", usage},
      {"check -o x.md a.md", 2, "", usage},
      {"delete --continue a.md", 2, "", usage},
      {"execute --continue -o x.md a.md", 2, "", usage},
      {"execute -", 2, "", usage},
      {"delete - a.md", 2, "", usage},
      {"check - -", 2, "", usage},
      {"undo -", 2, "", usage},
      {"execute --continue=1 a.md", 2, "", usage},
      {"undo --no-backup c.md", 2, "", usage},
      {"check --no-backup a.md", 2, "", usage},
      {"execute --no-backup=1 a.md", 2, "", usage},
  };
  // Nothing is reset between cases, so reordering them changes what each one finds on disk.
  for (const Case& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(outcome.out, c.out) << c.arguments;
    if (c.err == usage) {
      // find('\n') equal to size()-1 means exactly one newline, and it is the last byte. For an
      // empty stream both sides are npos and this passes; the starts-with check below is what
      // rejects an empty err.
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.arguments << ": " << outcome.err;
      // rfind(prefix, 0) can only match at position 0, so comparing it with 0 is a starts-with
      // test.
      EXPECT_EQ(outcome.err.rfind("foliostamp-cli: ", 0), 0u) << c.arguments << ": " << outcome.err;
    } else {
      EXPECT_EQ(outcome.err, c.err) << c.arguments;
    }
  }
  // Reading settings never creates the settings file, not even after the runs that used the
  // defaults.
  EXPECT_FALSE(FileExists(folder.Path("Foliostamp.ini"))) << "the tool never writes settings";
}

// Help for the tool and for each command, and the project's version.
TEST_F(CliTest, HelpAndVersion) {
  // Help and version must succeed with exit 0 and print nothing on standard error, whatever else
  // is on the line.
  struct Case {
    const char* arguments;
    const char* opening;  // how standard output begins
  };
  // -h after a file name and -V after a command still win over the job. FOLIOSTAMP_VERSION is
  // pasted in by string-literal concatenation, so the build must define it as a string literal.
  const Case cases[] = {
      {"--help", "Usage: foliostamp-cli execute|delete|undo|check"},
      {"-h", "Usage: foliostamp-cli execute|delete|undo|check"},
      {"execute --help", "Usage: foliostamp-cli execute [options] FILE..."},
      {"execute a.md -h", "Usage: foliostamp-cli execute [options] FILE..."},
      {"delete --help", "Usage: foliostamp-cli delete [options] FILE..."},
      {"undo -h", "Usage: foliostamp-cli undo FILE..."},
      {"check --help", "Usage: foliostamp-cli check [options] FILE..."},
      {"verify --help", "Usage: foliostamp-cli verify"},
      {"--version", "foliostamp-cli " FOLIOSTAMP_VERSION "\n"},
      {"-V", "foliostamp-cli " FOLIOSTAMP_VERSION "\n"},
      {"check -V", "foliostamp-cli " FOLIOSTAMP_VERSION "\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, 0) << c.arguments;
    // A starts-with test, as above; only the opening of the help text is pinned, so its wording
    // can change below that.
    EXPECT_EQ(outcome.out.rfind(c.opening, 0), 0u) << c.arguments << ": " << outcome.out;
    EXPECT_EQ(outcome.err, "") << c.arguments;
  }
  // The general help names every flag the parser takes.
  const std::string help = Run("--help").out;
  // A flag added to the parser belongs in this list, so that the test keeps the general help in
  // step with what the parser takes.
  for (const char* flag : {"--settings", "--no-settings", "--toc-pages", "--header", "--skip", "--font-size",
                           "--color", "--position", "--format", "--keep-backup", "--first-page",
                           "--annotate-headings", "--no-backup", "--output", "--continue", "--version",
                           "--front-pages"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

// A value the tool cannot take is a usage error naming the flag and what
// it takes; nothing is touched.
TEST_F(CliTest, BadValuesAreRefused) {
  // [TOC] gives --toc-pages something to act on, and the one break gives two pages, so each
  // accepted value can be seen in the numbered line.
  const std::string source = "[TOC]\n" + kBreak + "\ny\n";
  struct Case {
    // The shell removes these quotes: "''" passes an empty value and "' 2'" one with a leading
    // space, both of which must be refused where listed.
    const char* value;  // after the flag, shell-quoted
    bool taken;
  };
  // The error line must contain "<name> takes <wanted>" exactly, so changing the wording here and
  // in the tool must happen together.
  struct Flag {
    const char* name;
    const char* wanted;  // in the error line
    std::vector<Case> cases;
  };
  // Edge cases per flag: 2147483647 is taken but a twenty-digit number is refused, not wrapped;
  // signs, spaces and fractions are refused; --skip takes an empty list and repeats like "3,7,7";
  // --font-size takes decimals but not "5.", ".5", exponents or "inf".
  const Flag flags[] = {
      {"--toc-pages", "a whole number from 0",
       {{"0", true}, {"3", true}, {"2147483647", true}, {"abc", false}, {"2x", false}, {"' 2'", false},
        {"-1", false}, {"+2", false}, {"''", false}, {"1.5", false}, {"99999999999999999999", false}}},
      {"--front-pages", "a whole number from 0 to 3999",
       {{"0", true}, {"4", true}, {"3999", true}, {"4000", false}, {"-1", false}, {"iv", false},
        {"''", false}, {"' 2'", false}, {"99999999999999999999", false}}},
      {"--skip", "page numbers from 1 to 9999 separated by commas or spaces",
       {{"3", true}, {"'3, 7'", true}, {"'3 7'", true}, {"3,7,7", true}, {"''", true}, {"9999", true},
        {"3-5", false}, {"1-", false}, {"a,b", false}, {"0", false}, {"10000", false}, {"'3;7'", false},
        {"-2", false}, {"99999999999999999999", false}}},
      {"--font-size", "a positive number",
       {{"80", true}, {"72.5", true}, {"0.5", true}, {"abc", false}, {"80%", false}, {"0", false},
        {"0.0", false}, {"''", false}, {"-5", false}, {"5.", false}, {".5", false}, {"1e2", false},
        {"inf", false}, {"' 80'", false}}},
  };
  for (const Flag& flag : flags) {
    for (const Case& c : flag.cases) {
      // Each case starts from the same source with no a.bak. An accepted value numbers the file
      // and leaves a backup, which would otherwise break the "no backup" check of the next refused
      // case.
      WriteFileBytes(folder.Path("a.md"), source);
      remove(folder.Path("a.bak").c_str());
      const std::string arguments = std::string("execute --no-settings ") + flag.name + " " + c.value + " a.md";
      Outcome outcome = Run(arguments);
      if (c.taken) {
        EXPECT_EQ(outcome.exitCode, 0) << arguments << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << arguments;
        continue;
      }
      // A refused value is a usage error: exit 2, nothing on standard output, and a single line on
      // standard error.
      EXPECT_EQ(outcome.exitCode, 2) << arguments;
      EXPECT_EQ(outcome.out, "") << arguments;
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << arguments << ": " << outcome.err;
      EXPECT_NE(outcome.err.find(std::string(flag.name) + " takes " + flag.wanted), std::string::npos)
          << arguments << ": " << outcome.err;
      // The document and its backup are untouched, so the value is checked before any file is
      // opened for writing.
      EXPECT_EQ(ReadFileBytes(folder.Path("a.md")), source) << arguments;
      EXPECT_FALSE(FileExists(folder.Path("a.bak"))) << arguments;
    }
  }
  // What the accepted values do: the font size as given, the [TOC] count,
  // a skip list with a space.
  struct Effect {
    const char* arguments;
    const char* found;
  };
  // Source as above, with [TOC] and one break. The "<" after each number ends the match at the
  // span's close, so " 2 / 2<" cannot be satisfied by a longer total like " 2 / 20". "1 1" and "1,
  // 1" must give the same line as each other, so a space and a comma separate the list alike.
  const Effect effects[] = {
      {"--font-size 72.5", "font-size: 72.5%;"},
      {"--toc-pages 0", " 2 / 2<"},
      {"--toc-pages 3", " 4 / 4<"},
      {"--skip '1 1'", " 4 / 4<"},
      {"--skip '1, 1'", " 4 / 4<"},
  };
  for (const Effect& e : effects) {
    WriteFileBytes(folder.Path("a.md"), source);
    // With -o -, the numbered text goes to standard output and a.md is left alone. a.md is
    // rewritten before each case anyway.
    Outcome outcome = Run(std::string("execute --no-settings -o - ") + e.arguments + " a.md");
    EXPECT_NE(outcome.out.find(e.found), std::string::npos) << e.arguments << ": " << outcome.out;
  }
  // A value is shown on one line whatever bytes it holds.
  Outcome outcome = Run("execute --toc-pages \"$(printf 'a\\nb')\" a.md");
  // The value holds a real line break. The single-line error shows the tool does not echo it raw
  // into the message.
  EXPECT_EQ(outcome.exitCode, 2);
  EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
}

// Precedence of settings: the file in the current directory is read by default; --no-settings
// ignores it; --settings replaces it with the named file; flags on the command line override
// single values from whichever file was read.
TEST_F(CliTest, OptionsOverrideTheSettingsFile) {
  const std::string input = "# T\n" + kBreak + "\ny\n";
  // FormatChoice 1 and AnnotateHeadings 1 in the current directory's file.
  std::string ini = "20\r\n";
  for (int i = 0; i < 20; ++i) ini += (i == 15 || i == 18) ? "1\r\n" : "0\r\n";
  ini += "21\r\n\r\n\r\n\r\nblue\r\nHead\r\n\r\n1\r\n80\r\n";
  WriteFileBytes(folder.Path("Foliostamp.ini"), ini);
  WriteFileBytes(folder.Path("other.ini"), "0\r\n8\r\n\r\n\r\n\r\n\r\nOther\r\n\r\n\r\n90\r\n");
  // Right-aligned, 80% and black is both the built-in look and what these settings files give, so
  // cases that differ only in header text share this prefix.
  const std::string plainHead = "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:black\">";
  struct Case {
    const char* arguments;
    std::string output;
  };
  const Case cases[] = {
      {"execute a.md",
       "# T <span style=\"color: transparent;\"> ...1</span>\n" + kBreak + "\n\n" + plainHead +
           "Head&nbsp;&nbsp;&nbsp; ( 2 / 2 )</span></div>\n\ny\n"},
      {"execute --no-settings a.md", "# T\n" + kBreak + "\n\n" + plainHead + " 2 / 2</span></div>\n\ny\n"},
      {"execute --settings other.ini a.md",
       "# T\n" + kBreak + "\n\n" +
           "<div style=\"text-align: right\"><span style=\"font-size: 90%; color:black\">Other&nbsp;&nbsp;&nbsp; 2 / 2</span></div>\n\ny\n"},
      {"execute a.md --no-annotate-headings --format slash --header '' --color 'rgb(1, 2, 3)' "
       "--position center --font-size=70 --first-page",
       "<div style=\"text-align: center\"><span style=\"font-size: 70%; color:rgb(1, 2, 3)\"> 1 / 2</span></div>\n\n"
       "# T\n" + kBreak + "\n\n"
       "<div style=\"text-align: center\"><span style=\"font-size: 70%; color:rgb(1, 2, 3)\"> 2 / 2</span></div>\n\ny\n"},
      {"execute --no-settings --color gray --toc-pages 3 --skip 1 a.md",
       "# T\n" + kBreak + "\n\n" +
           "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:gray\"> 3 / 3</span></div>\n\ny\n"},
  };
  // a.md is rewritten for each case; the settings files are never rewritten, so every case reads
  // the same ones.
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("a.md"), input);
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, 0) << c.arguments << outcome.err;
    // The last case's bare --first-page also numbers page one, at the top of the file, before the
    // heading.
    EXPECT_EQ(ReadFileBytes(folder.Path("a.md")), c.output) << c.arguments;
  }
  // Byte-for-byte, including the CR LF endings: no run rewrites the settings it read.
  EXPECT_EQ(ReadFileBytes(folder.Path("Foliostamp.ini")), ini);
}

// "--" ends option parsing, so "-x.md" is a file. Its backup is the name with .md replaced,
// "-x.bak".
TEST_F(CliTest, FilesThatLookLikeOptionsAfterDoubleDash) {
  WriteFileBytes(folder.Path("-x.md"), "x\n");
  Outcome outcome = Run("execute --no-settings -- -x.md");
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Total 1 pages.\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("-x.bak")), "x\n");
}

// Inputs that would overwrite each other's original are refused before
// anything is touched.
TEST_F(CliTest, InputsSharingABackupAreRefused) {
  // doc.md, doc.mdx and doc.txt all map to the backup doc.bak, because the backup name replaces
  // whatever extension the file has with .bak.
  const std::string text = "x\n" + kBreak + "\ny\n";
  for (const char* name : {"doc.md", "doc.mdx", "doc.txt", "other.md"}) WriteFileBytes(folder.Path(name), text);
  // link.md is a second name for other.md, so "the same file" must be found from what the names
  // point to, not from their spelling.
  ASSERT_EQ(symlink(folder.Path("other.md").c_str(), folder.Path("link.md").c_str()), 0);
  struct Case {
    const char* arguments;
    const char* named;  // what the line on standard error names
  };
  // The message names the pair in argument order ('doc.mdx' before 'doc.md'), and undo is refused
  // as well, since it would read one backup for two files.
  const Case cases[] = {
      {"execute doc.md doc.mdx", "'doc.md' and 'doc.mdx' would share the backup 'doc.bak'"},
      {"delete doc.mdx other.md doc.md", "'doc.mdx' and 'doc.md' would share"},
      {"execute doc.md ./doc.md", "'doc.md' and './doc.md' are the same file"},
      {"execute other.md link.md", "'other.md' and 'link.md' are the same file"},
      {"undo doc.md doc.txt", "'doc.md' and 'doc.txt' would share"},
  };
  for (const Case& c : cases) {
    const char* arguments = c.arguments;
    Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments;
    EXPECT_EQ(outcome.out, "") << arguments;
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << arguments << ": " << outcome.err;
    // Refusal comes before any file is processed, so not even the first file of a refused list
    // gets a backup.
    EXPECT_FALSE(FileExists(folder.Path("doc.bak"))) << arguments;
    EXPECT_FALSE(FileExists(folder.Path("other.bak"))) << arguments;
  }
  EXPECT_EQ(ReadFileBytes(folder.Path("doc.md")), text);
  // Across runs too: a document whose backup another one beside it would
  // also use is refused, naming both, so one's backup never replaces the
  // other's.
  Outcome across = Run("execute doc.md other.md");
  EXPECT_EQ(across.exitCode, 1);
  EXPECT_EQ(across.err, "doc.md:\nError: Another file beside it would use the same backup.\ndoc.md\ndoc.mdx\n");
  EXPECT_FALSE(FileExists(folder.Path("doc.bak")));
  EXPECT_EQ(ReadFileBytes(folder.Path("doc.md")), text);
  // Without backups, only the same file twice collides.
  Outcome noBackup = Run("execute --no-backup doc.md doc.mdx");
  EXPECT_EQ(noBackup.exitCode, 0) << noBackup.err;
  EXPECT_EQ(noBackup.out, "doc.md:\nTotal 2 pages.\ndoc.mdx:\nTotal 2 pages.\n");
  EXPECT_NE(Run("execute --no-backup doc.md ./doc.md").err.find("are the same file"), std::string::npos);
}

// What execute makes of "x\n" + kBreak + "\ny\n" with default settings: page one gets no line, and
// page two's line is set off by blank lines. Tests reuse it as a document that is already current.
const std::string kNumbered = "x\n" + kBreak + "\n\n" +
                              "<div style=\"text-align: right\"><span style=\"font-size: 80%; color:black\"> 2 / 2</span></div>\n\n"
                              "y\n";

// A copy instead of a rewrite: the source stays, no backup is made.
TEST_F(CliTest, OutputToAFileOrStandardOutput) {
  // The same source is rewritten before every case, and the checks after each case assert that it
  // survived unchanged and gained no backup.
  const std::string source = "x\n" + kBreak + "\ny\n";
  struct Case {
    const char* arguments;
    int exitCode;
    // With "-o -" standard output carries the document itself, so the "Total" summary moves to
    // standard error; the null-out cases expect kNumbered there instead.
    const char* out;        // standard output, null: the numbered text
    const char* err;
    const char* written;    // the file -o named, null: none
  };
  const Case cases[] = {
      {"execute -o copy.md a.md", 0, "Total 2 pages.\n", "", "copy.md"},
      {"execute --output=copy.md a.md", 0, "Total 2 pages.\n", "", "copy.md"},
      {"execute -o - a.md", 0, nullptr, "Total 2 pages.\n", nullptr},
      {"execute -o - - < a.md", 0, nullptr, "Total 2 pages.\n", nullptr},
      {"execute -o copy.md missing.md", 1, "", "Error: The file does not exist.\nmissing.md\n", nullptr},
      {"execute -o no-folder/copy.md a.md", 1, "", "Error: Writing failed.\nno-folder/copy.md\n", nullptr},
      {"execute -o - missing.md", 1, "", "Error: The file does not exist.\nmissing.md\n", nullptr},
      {"execute -o a.md a.md", 2, "", nullptr, nullptr},
      {"execute -o ./a.md a.md", 2, "", nullptr, nullptr},
      {"execute -o link.md a.md", 2, "", nullptr, nullptr},
  };
  // link.md points at a.md, so "-o link.md a.md" would write into the input; like "./a.md", it
  // must be refused as a usage error.
  ASSERT_EQ(symlink(folder.Path("a.md").c_str(), folder.Path("link.md").c_str()), 0);
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("a.md"), source);
    // copy.md is removed so that a case which writes nothing cannot pass on a copy from an earlier
    // case.
    remove(folder.Path("copy.md").c_str());
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << outcome.err;
    EXPECT_EQ(outcome.out, c.out != nullptr ? c.out : kNumbered) << c.arguments;
    if (c.err != nullptr) {
      EXPECT_EQ(outcome.err, c.err) << c.arguments;
    } else {
      EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.arguments;
    }
    if (c.written != nullptr) {
      EXPECT_EQ(ReadFileBytes(folder.Path(c.written)), kNumbered) << c.arguments;
    }
    EXPECT_EQ(ReadFileBytes(folder.Path("a.md")), source) << c.arguments;
    EXPECT_FALSE(FileExists(folder.Path("a.bak"))) << c.arguments;
    // No scratch file with this suffix may survive a case, whether it succeeded or failed.
    EXPECT_FALSE(FileExists(folder.Path("copy.md.foliostamp-new"))) << c.arguments;
  }
  // delete takes out what execute put in, into a copy as well.
  WriteFileBytes(folder.Path("a.md"), kNumbered);
  // Without a file after -o, delete reads a.md and prints the text with its number line removed;
  // the summary again goes to standard error.
  Outcome removed = Run("delete -o - a.md");
  EXPECT_EQ(removed.out, "x\n" + kBreak + "\n\ny\n");
  EXPECT_EQ(removed.err, "Total 2 pages.\n");
}

// Standard output that a shell sends into the input (">> a.md") would be
// read while it grows, for ever: refused. Output that cannot be written is
// no success, though the job's own file is done.
TEST_F(CliTest, StandardOutputIntoTheInputOrNowhere) {
  const std::string source = "x\n" + kBreak + "\ny\n";
  const char* tool = getenv("FOLIOSTAMP_CLI");
  // Unlike Run, the caller writes the redirections itself, so a case can point standard output at
  // the input file. TMPDIR is not set here.
  auto Shell = [&](const std::string& line) {
    std::string command = "cd '" + folder.root() + "' && '" + (tool ? tool : "false") + "' " + line;
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  for (const char* job : {"execute", "delete"}) {
    WriteFileBytes(folder.Path("a.md"), source);
    // ">>a.md" opens the input for appending without truncating it, so the source is still intact.
    // The tool must see that its standard output is the input and stop with exit 2 before writing.
    EXPECT_EQ(Shell(std::string(job) + " --no-settings -o - a.md >>a.md 2>err.txt"), 2) << job;
    EXPECT_EQ(ReadFileBytes(folder.Path("a.md")), source) << job;
    EXPECT_NE(ReadFileBytes(folder.Path("err.txt")).find("is the input file itself"), std::string::npos);
  }
  // Writes to /dev/full fail as if the disk were full. Where it does not exist, the rest of the
  // test cannot run.
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  struct Case {
    const char* arguments;
    bool numbers;  // the document is numbered all the same
  };
  const Case cases[] = {{"--help", false}, {"-V", false}, {"execute --no-settings a.md", true}};
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("a.md"), source);
    // Even help and version exit 1 with one fixed line when standard output cannot be written. For
    // execute, the file is numbered all the same, since the summary is written only after the
    // document.
    EXPECT_EQ(Shell(std::string(c.arguments) + " >/dev/full 2>err.txt"), 1) << c.arguments;
    EXPECT_EQ(ReadFileBytes(folder.Path("err.txt")), "foliostamp-cli: cannot write to standard output\n")
        << c.arguments;
    EXPECT_EQ(ReadFileBytes(folder.Path("a.md")) != source, c.numbers) << c.arguments;
  }
}

// A full disk while the copy is written leaves no half-written file.
TEST_F(CliTest, FailedOutputLeavesNothingBehind) {
  std::string big;
  // 3000 breaks make 3001 pages. Each numbered page gains a number line, so the numbered copy
  // outgrows the input by far more than 1000 bytes.
  for (int i = 0; i < 3000; ++i) big += "line\n" + kBreak + "\n";
  WriteFileBytes(folder.Path("a.md"), big);
  WriteFileBytes(folder.Path("copy.md"), "older copy");
  // The file-size limit lets the tool read a.md but makes writing the copy fail partway.
  const std::string limit = std::to_string(big.size() + 1000);
  const char* tool = getenv("FOLIOSTAMP_CLI");
  // Ignoring SIGXFSZ turns exceeding the limit into a failed write instead of a killed process.
  // exec makes the limited process the tool itself.
  std::string command = "cd '" + folder.root() + "' && (trap '' XFSZ; exec prlimit --fsize=" + limit + " '" +
                        (tool ? tool : "false") + "' execute -o copy.md a.md) >out.txt 2>err.txt";
  int status = system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(ReadFileBytes(folder.Path("out.txt")), "");
  EXPECT_EQ(ReadFileBytes(folder.Path("err.txt")), "Error: Writing failed.\ncopy.md\n");
  // The older copy.md is untouched, so the new copy replaces it only once it is complete.
  EXPECT_EQ(ReadFileBytes(folder.Path("copy.md")), "older copy");
  EXPECT_FALSE(FileExists(folder.Path("copy.md.foliostamp-new")));
  // EXPECT_TRUE on == keeps a failure from printing two very large strings.
  EXPECT_TRUE(ReadFileBytes(folder.Path("a.md")) == big);
}

// check writes nothing. It prints one line per out-of-date file on standard output and each error
// on standard error, and exits 1 if either kind occurred.
TEST_F(CliTest, CheckSaysWhichFilesAreOutOfDate) {
  const std::string stale = "x\n" + kBreak + "\ny\n";
  WriteFileBytes(folder.Path("current.md"), kNumbered);
  WriteFileBytes(folder.Path("stale.md"), stale);
  WriteFileBytes(folder.Path("plain.md"), "no breaks\n");
  // "empty" has no .md extension; standard input is not subject to the extension rule, and an
  // empty input counts as current.
  WriteFileBytes(folder.Path("empty"), "");
  struct Case {
    const char* arguments;
    int exitCode;
    const char* out;
    const char* err;
  };
  // plain.md has one page, which needs no number, so it is current unless --first-page asks for
  // one. A different --header makes an otherwise correct file stale. With --continue, current.md's
  // own 2 / 2 becomes stale because the book has 2 + 2 = 4 pages.
  const Case cases[] = {
      {"check current.md", 0, "", ""},
      {"check current.md plain.md", 0, "", ""},
      {"check stale.md", 1, "stale.md: page numbers are out of date (Total 2 pages.)\n", ""},
      {"check --header Guide current.md", 1, "current.md: page numbers are out of date (Total 2 pages.)\n", ""},
      {"check --first-page plain.md", 1, "plain.md: page numbers are out of date (Total 1 pages.)\n", ""},
      {"check missing.md", 1, "", "missing.md: Error: The file does not exist.\n"},
      {"check notes.txt", 1, "", "notes.txt: Error: No .md file.\n"},
      {"check current.md stale.md missing.md plain.md", 1,
       "stale.md: page numbers are out of date (Total 2 pages.)\n", "missing.md: Error: The file does not exist.\n"},
      // Standard input, named so in what is printed.
      {"check - < current.md", 0, "", ""},
      {"check - < stale.md", 1, "standard input: page numbers are out of date (Total 2 pages.)\n", ""},
      {"check - < empty", 0, "", ""},
      {"check --first-page - < plain.md", 1, "standard input: page numbers are out of date (Total 1 pages.)\n", ""},
      {"check current.md - stale.md < stale.md", 1,
       "standard input: page numbers are out of date (Total 2 pages.)\n"
       "stale.md: page numbers are out of date (Total 2 pages.)\n", ""},
      {"check --continue current.md - < stale.md", 1,
       "current.md: page numbers are out of date (Total 4 pages.)\n"
       "standard input: page numbers are out of date (Total 4 pages.)\n", ""},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments;
    EXPECT_EQ(outcome.out, c.out) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
  // A document bigger than any block, from a pipe that cannot be read twice.
  std::string big;
  // 20000 breaks make 20001 pages. The input arrives through a pipe, which cannot be rewound to be
  // read a second time.
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + "\n" + kBreak + "\n";
  WriteFileBytes(folder.Path("big.md"), big);
  const char* tool = getenv("FOLIOSTAMP_CLI");
  std::string command = "cd '" + folder.root() + "' && cat big.md | TMPDIR='" + folder.root() + "' '" +
                        (tool ? tool : "false") + "' check - >out.txt 2>err.txt";
  int status = system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(ReadFileBytes(folder.Path("out.txt")),
            "standard input: page numbers are out of date (Total 20001 pages.)\n");
  // check writes nothing, not even a backup, and leaves no scratch copy.
  EXPECT_EQ(ReadFileBytes(folder.Path("stale.md")), stale);
  EXPECT_FALSE(FileExists(folder.Path("stale.bak")));
  EXPECT_FALSE(FileExists(folder.Path("current.bak")));
  // The grep exits 0 when any name in the folder contains foliostamp-stdin, so the result must be
  // false. This works because TMPDIR pointed the tool's scratch files at this folder.
  EXPECT_EQ(system(("ls '" + folder.root() + "' | grep -q foliostamp-stdin").c_str()) == 0, false)
      << "a scratch copy of standard input was left";
}

// Appends the line ending, so chapters with CR LF endings can be expected with their own ending on
// the inserted line.
std::string Line(int page, int total, const std::string& eol) {
  return ExpectedNumberLine(page, total) + eol;
}

// Chapters in files, numbered as one book.
TEST_F(CliTest, BooksInSeveralFiles) {
  // Each case holds three chapter files numbered with --continue as one book. Every chapter after
  // the first begins on a new page, so it gets a number line at its top.
  struct Case {
    const char* name;
    const char* options;
    std::string inputs[3];
    std::string outputs[3];
  };
  const std::string b = kBreak;
  // Three chapters: two pages, one and two, so five in all. With --skip 2, a four-page book is
  // numbered up to 5 and no page shows 3. Old number lines are dropped before counting, so 9
  // becomes 4. An empty file stays empty but takes a page, which is why ch3 reads 3 / 3.
  const Case cases[] = {
      {"three chapters", "",
       {"# One\n" + b + "\nx\n", "# Two\n", "# Three\n" + b + "\ny\n"},
       {"# One\n" + b + "\n\n" + Line(2, 5, "\n") + "\nx\n", Line(3, 5, "\n") + "\n# Two\n",
        Line(4, 5, "\n") + "\n# Three\n" + b + "\n\n" + Line(5, 5, "\n") + "\ny\n"}},
      {"a skipped page at a boundary", "--skip 2",
       {"# One\n" + b + "\nx\n", "# Two\n", "# Three\n"},
       {"# One\n" + b + "\n\n" + Line(2, 5, "\n") + "\nx\n", Line(4, 5, "\n") + "\n# Two\n",
        Line(5, 5, "\n") + "\n# Three\n"}},
      {"old numbers in every file", "",
       {Line(1, 9, "\n") + "# One\n" + b + "\n\n" + Line(2, 9, "\n") + "x\n", Line(7, 9, "\n") + "# Two\n",
        Line(8, 9, "\n") + "# Three\n"},
       {"# One\n" + b + "\n\n" + Line(2, 4, "\n") + "\nx\n", Line(3, 4, "\n") + "\n# Two\n",
        Line(4, 4, "\n") + "\n# Three\n"}},
      {"CR LF and LF files keep their endings", "--first-page",
       {"# One\r\n", "# Two\n" + b + "\nz\n", "# Three\r\n"},
       {Line(1, 4, "\r\n") + "\r\n# One\r\n", Line(2, 4, "\n") + "\n# Two\n" + b + "\n\n" + Line(3, 4, "\n") + "\nz\n",
        Line(4, 4, "\r\n") + "\r\n# Three\r\n"}},
      // The book's first two pages are its front matter; the skip names the
      // body's first number.
      {"front matter across files", "--front-pages 2 --skip 1",
       {"# Cover\n" + b + "\nx\n", "# Two\n", "# Three\n" + b + "\ny\n"},
       {"# Cover\n" + b + "\n\n" + ExpectedFrontLine(2) + "\n\nx\n", Line(1, 4, "\n") + "\n# Two\n",
        Line(3, 4, "\n") + "\n# Three\n" + b + "\n\n" + Line(4, 4, "\n") + "\ny\n"}},
      {"an empty file stays empty and counts", "",
       {"# One\n", "", "# Three\n"}, {"# One\n", "", Line(3, 3, "\n") + "\n# Three\n"}},
  };
  for (const Case& c : cases) {
    const char* names[3] = {"ch1.md", "ch2.md", "ch3.md"};
    for (int i = 0; i < 3; ++i) {
      WriteFileBytes(folder.Path(names[i]), c.inputs[i]);
      // substr(0, 3) gives "ch1" and so on. Removing the backups makes the backup check below see
      // only what this case's run wrote.
      remove(folder.Path(std::string(names[i]).substr(0, 3) + ".bak").c_str());
    }
    std::string arguments = std::string("execute --no-settings --continue ") + c.options + " ch1.md ch2.md ch3.md";
    Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 0) << c.name << outcome.err;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadFileBytes(folder.Path(names[i])), c.outputs[i]) << c.name << ", " << names[i];
      EXPECT_EQ(ReadFileBytes(folder.Path(std::string(names[i]).substr(0, 3) + ".bak")), c.inputs[i]) << c.name;
    }
    // check with the same options must find the files just numbered current, so execute and check
    // compute the book the same way.
    Outcome check = Run(std::string("check --no-settings --continue ") + c.options + " ch1.md ch2.md ch3.md");
    EXPECT_EQ(check.exitCode, 0) << c.name << ": " << check.out;
    // Delete needs no --continue and leaves no number line.
    EXPECT_EQ(Run("delete --no-settings ch1.md ch2.md ch3.md").exitCode, 0) << c.name;
    // "text-align" appears in every number line, so its absence shows that delete left no number
    // line in any chapter.
    for (const char* name : names) {
      EXPECT_EQ(ReadFileBytes(folder.Path(name)).find("text-align"), std::string::npos) << c.name << ", " << name;
    }
  }
}

// ch2.md does not exist, so the whole book is refused before any chapter is written. The two
// readable chapters are named with their own refusal.
TEST_F(CliTest, BookWithAFileThatCannotBeReadIsLeftAlone) {
  WriteFileBytes(folder.Path("ch1.md"), "# One\n");
  WriteFileBytes(folder.Path("ch3.md"), "# Three\n");
  Outcome outcome = Run("execute --continue ch1.md ch2.md ch3.md");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "ch1.md:\nError: Not numbered, because another file of the book was refused.\n"
            "ch2.md:\nError: The file does not exist.\nch2.md\n"
            "ch3.md:\nError: Not numbered, because another file of the book was refused.\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("ch1.md")), "# One\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("ch3.md")), "# Three\n");
  EXPECT_FALSE(FileExists(folder.Path("ch1.bak")));
}

// Writing the second of three chapters fails: it is left as it was, the
// first stays numbered, the third is not touched.
TEST_F(CliTest, BookWithAFailureInTheSecondFile) {
  std::string second;
  for (int i = 0; i < 3000; ++i) second += "line\n" + kBreak + "\n";
  const std::string first = "# One\n" + kBreak + "\nx\n";
  WriteFileBytes(folder.Path("ch1.md"), first);
  WriteFileBytes(folder.Path("ch2.md"), second);
  WriteFileBytes(folder.Path("ch3.md"), "# Three\n");
  const char* tool = getenv("FOLIOSTAMP_CLI");
  // The limit admits ch1's small rewrite but not ch2's, which grows by a number line per page. The
  // book has ch1's 2 pages, ch2's 3001 and ch3's 1, giving the 3004 below.
  std::string command = "cd '" + folder.root() + "' && (trap '' XFSZ; exec prlimit --fsize=" +
                        std::to_string(second.size() + 1000) + " '" + (tool ? tool : "false") +
                        "' execute --no-settings --continue ch1.md ch2.md ch3.md) >out.txt 2>err.txt";
  int status = system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  // Chapters are written one at a time: ch1 is done and reported before ch2 fails, and ch3 is then
  // skipped without being opened for writing.
  EXPECT_EQ(ReadFileBytes(folder.Path("out.txt")), "ch1.md:\nTotal 3004 pages.\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("err.txt")),
            "ch2.md:\nError: Writing failed; the file was left as it was.\nch2.md\n"
            "ch3.md:\nError: Not numbered, because an earlier file of the book failed.\n");
  EXPECT_EQ(ReadFileBytes(folder.Path("ch1.md")), "# One\n" + kBreak + "\n\n" + Line(2, 3004, "\n") + "\nx\n");
  EXPECT_TRUE(ReadFileBytes(folder.Path("ch2.md")) == second);
  EXPECT_EQ(ReadFileBytes(folder.Path("ch3.md")), "# Three\n");
}

// A docs tree of any size: no limit on the number of files, and the check
// for inputs that collide still finds a pair among thousands.
TEST_F(CliTest, ThousandsOfFiles) {
  // 5000 names on one command line, each a stale two-page file.
  const int count = 5000;
  std::string names;
  for (int i = 0; i < count; ++i) {
    const std::string name = "d" + std::to_string(i) + ".md";
    WriteFileBytes(folder.Path(name), "x\n" + kBreak + "\ny\n");
    names += " " + name;
  }
  Outcome check = Run("check --no-settings" + names);
  EXPECT_EQ(check.exitCode, 1) << check.err;
  EXPECT_EQ(check.err, "");
  // One line per file on standard output, since every file is stale and none errs.
  EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), count);
  const std::string last = "d4999.md: page numbers are out of date (Total 2 pages.)\n";
  // std::min keeps substr from throwing if the output is shorter than the expected last line.
  EXPECT_EQ(check.out.substr(check.out.size() - std::min(check.out.size(), last.size())), last);

  WriteFileBytes(folder.Path("d4999.mdx"), "x\n");
  // The colliding pairs come at the very end of 5000 names, so the duplicate check must cover the
  // whole list. The same-file pair must be reported even with a shared-backup pair in the same
  // list.
  Outcome collide = Run("execute --no-settings" + names + " d4999.mdx ./d17.md");
  EXPECT_EQ(collide.exitCode, 2);
  EXPECT_NE(collide.err.find("'d17.md' and './d17.md' are the same file"), std::string::npos) << collide.err;
  collide = Run("execute --no-settings" + names + " d4999.mdx");
  EXPECT_NE(collide.err.find("'d4999.md' and 'd4999.mdx' would share the backup 'd4999.bak'"), std::string::npos)
      << collide.err;
  // The refusal came before any file, so even the first one got no backup.
  EXPECT_FALSE(FileExists(folder.Path("d0.bak")));
  // Beside d4999.md it would share d4999.bak in any run.
  std::filesystem::remove(folder.Path("d4999.mdx"));

  // The folder still holds out.txt and err.txt, but they are not .md files, so nothing else shares
  // a backup.
  Outcome execute = Run("execute --no-settings" + names);
  EXPECT_EQ(execute.exitCode, 0) << execute.err.substr(0, 200);
  EXPECT_EQ(ReadFileBytes(folder.Path("d4999.md")), kNumbered);
  EXPECT_EQ(Run("check --no-settings" + names).exitCode, 0);
  // undo restores each file from the backup execute made, bringing d0.md back to the stale text.
  EXPECT_EQ(Run("undo" + names).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(folder.Path("d0.md")), "x\n" + kBreak + "\ny\n");
}

// A settings file written by the window on Windows keeps a text its code
// page holds in that code page, unmarked: here its encoding cannot be told,
// so a text that is not UTF-8 is refused rather than written.
TEST_F(CliTest, SettingsTextsOfUnknownEncoding) {
  const std::string source = "# T\n" + kBreak + "\ny\n";
  // Settings[kColorChoice] (index 12) set to 2, the custom colour, where asked.
  auto Ini = [](const std::string& color, const std::string& header, const std::string& size, bool custom) {
    std::string ini = "20\r\n";
    for (int i = 0; i < 20; ++i) ini += (i == 12 && custom) ? "2\r\n" : "0\r\n";
    return ini + "8\r\n\r\n\r\n\r\n" + color + "\r\n" + header + "\r\n\r\n1\r\n" + size + "\r\n";
  };
  const std::string shiftJis = "\x91\xe6\x88\xea\x8f\xcd";            // 第一章 in Shift_JIS
  const std::string utf8 = "\xe7\xac\xac\xe4\xb8\x80\xe7\xab\xa0";     // 第一章 in UTF-8
  const std::string mark = "\xef\xbb\xbf";
  struct Case {
    const char* name;
    std::string ini;
    const char* arguments;
    int exitCode;
    const char* named;  // in the error line; null: none
  };
  // A settings text that is not UTF-8 is a usage error, exit 2, naming the text and the file it
  // came from. It is no error when a flag replaces it, settings are not read, the custom colour is
  // off, or delete writes no text. A byte order mark is accepted only when valid UTF-8 follows it.
  const Case cases[] = {
      {"code-page header", Ini("blue", shiftJis, "80", false), "execute a.md", 2, "the header in 'Foliostamp.ini'"},
      {"code-page header, check", Ini("blue", shiftJis, "80", false), "check a.md", 2, "give --header"},
      {"code-page colour in use", Ini(shiftJis, "", "80", true), "execute a.md", 2, "the colour"},
      {"code-page font size", Ini("blue", "", "8\x82\x4f", false), "execute a.md", 2, "the font size"},
      {"marked but not UTF-8", Ini("blue", mark + shiftJis, "80", false), "execute a.md", 2, "the header"},
      {"named settings file", Ini("blue", shiftJis, "80", false), "execute --settings other.ini a.md", 2,
       "the header in 'other.ini'"},
      {"replaced by the flag", Ini("blue", shiftJis, "80", false), "execute --header H a.md", 0, nullptr},
      {"not read", Ini("blue", shiftJis, "80", false), "execute --no-settings a.md", 0, nullptr},
      {"colour not in use", Ini(shiftJis, "", "80", false), "execute a.md", 0, nullptr},
      {"delete writes no header", Ini("blue", shiftJis, "80", false), "delete a.md", 0, nullptr},
      {"UTF-8 after the mark", Ini("blue", mark + utf8, "80", false), "execute a.md", 0, nullptr},
      {"UTF-8 unmarked", Ini("blue", utf8, "80", false), "execute a.md", 0, nullptr},
  };
  // The same content goes into both settings files, so the default and the --settings cases read
  // identical bytes.
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("a.md"), source);
    remove(folder.Path("a.bak").c_str());
    WriteFileBytes(folder.Path("Foliostamp.ini"), c.ini);
    WriteFileBytes(folder.Path("other.ini"), c.ini);
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << ": " << outcome.err;
    if (c.named == nullptr) {
      EXPECT_EQ(outcome.err, "") << c.name;
      // When no error is expected, the Shift_JIS bytes must not have reached the document.
      EXPECT_EQ(ReadFileBytes(folder.Path("a.md")).find(shiftJis), std::string::npos) << c.name;
      continue;
    }
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << c.name << ": " << outcome.err;
    // The error is one line even though it quotes a file name and a text.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << c.name;
    EXPECT_EQ(ReadFileBytes(folder.Path("a.md")), source) << c.name;
  }
  WriteFileBytes(folder.Path("a.md"), source);
  WriteFileBytes(folder.Path("Foliostamp.ini"), Ini("blue", mark + utf8, "80", false));
  EXPECT_EQ(Run("execute a.md").exitCode, 0);
  // The header read from the marked file lands in the number line right before its "&nbsp;"
  // padding, as "Head" did in the settings test above.
  EXPECT_NE(ReadFileBytes(folder.Path("a.md")).find(utf8 + "&nbsp;"), std::string::npos);
}

// A text that is not plain ASCII cannot be written into a document that is
// not UTF-8 here, where its code page cannot be known: refused before
// anything is written. Plain ASCII, and any text in a UTF-8 document, go in.
TEST_F(CliTest, TextsADocumentOfUnknownEncodingCannotHold) {
  // printf '# 概要\n\n<div style="page-break-after:always"></div>\n\n# 仕様\n' | iconv -t CP932
  const std::string shiftJis = "# \x8a\x54\x97\x76\n\n" + kBreak + "\n\n# \x8e\x64\x97\x6c\n";
  // The same two headings in UTF-8, for the cases where any header can go in.
  const std::string utf8 = "# \xe6\xa6\x82\xe8\xa6\x81\n\n" + kBreak + "\n\n# \xe4\xbb\x95\xe6\xa7\x98\n";
  const std::string edition = "'\xe7\xac\xac" "2\xe7\x89\x88'";  // 第2版
  struct Case {
    const char* name;
    std::string document;
    std::string arguments;
    const char* refused;  // what the error names; null: done
  };
  // Refusal is per file, exit 1, and covers writing to another file with -o too. "gray" is a named
  // colour, not a custom text. Plain ASCII fits any document. Header bytes that are not UTF-8 are
  // taken as already in the document's own code page. delete writes no text, so nothing needs
  // checking.
  const Case cases[] = {
      {"header", shiftJis, "execute --header " + edition + " j.md", "this header"},
      {"header, to another file", shiftJis, "execute -o out.md --header " + edition + " j.md", "this header"},
      {"colour", shiftJis, "execute --color " + edition + " j.md", "this colour"},
      {"gray is no custom colour", shiftJis, "execute --color gray --header Draft j.md", nullptr},
      {"plain ASCII", shiftJis, "execute --header 'Draft 2' j.md", nullptr},
      // Bytes that are not UTF-8 were given in the user's own code page.
      {"header given in Shift_JIS", shiftJis, "execute --header \"$(printf '\\221\\346')\" j.md", nullptr},
      {"UTF-8 document", utf8, "execute --header " + edition + " j.md", nullptr},
      {"delete writes no text", shiftJis, "delete --header " + edition + " j.md", nullptr},
  };
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("j.md"), c.document);
    remove(folder.Path("j.bak").c_str());
    remove(folder.Path("out.md").c_str());
    // --no-settings keeps any Foliostamp.ini out of play, so only the flags given here decide the
    // texts.
    Outcome outcome = Run("--no-settings " + c.arguments);
    if (c.refused == nullptr) {
      EXPECT_EQ(outcome.exitCode, 0) << c.name << ": " << outcome.err;
      continue;
    }
    EXPECT_EQ(outcome.exitCode, 1) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_EQ(outcome.err, "Error: The document is not UTF-8, so " + std::string(c.refused) +
                               " cannot be written into it here: convert the document to UTF-8, "
                               "or number it on Windows.\nj.md\n")
        << c.name;
    // Refused before anything is written: the document, its backup and any -o copy are all absent
    // or unchanged.
    EXPECT_EQ(ReadFileBytes(folder.Path("j.md")), c.document) << c.name;
    EXPECT_FALSE(FileExists(folder.Path("j.bak"))) << c.name;
    EXPECT_FALSE(FileExists(folder.Path("out.md"))) << c.name;
  }

  // Texts of two encodings fit no document, whichever it is: what one job
  // wrote, the next could not read.
  for (const std::string& document : {utf8, shiftJis}) {
    WriteFileBytes(folder.Path("j.md"), document);
    remove(folder.Path("j.bak").c_str());
    // The header is UTF-8 and the colour bytes are not, so no single document encoding could hold
    // both. This is refused for the UTF-8 and the Shift_JIS document alike.
    Outcome outcome = Run("--no-settings execute --header " + edition + " --color \"$(printf '\\220\\302')\" j.md");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err,
              "Error: The header, colour and font size texts are in two encodings, so they cannot be written "
              "into one document here: give them all in UTF-8.\nj.md\n");
    EXPECT_EQ(ReadFileBytes(folder.Path("j.md")), document);
    EXPECT_FALSE(FileExists(folder.Path("j.bak")));
  }
}

// A line that looks like a page break but is not one gets a warning line
// on standard error; the result stays on standard output.
TEST_F(CliTest, LinesThatLookLikeBreaksAreNamed) {
  // "auto" is not "always", so this line is no break and a.md stays one page; "always;" with a
  // semicolon in b.md does count.
  const std::string near = "<div style=\"page-break-after: auto\"></div>";
  WriteFileBytes(folder.Path("a.md"), "# A\n\n" + near + "\n\nb\n\n" + near + "\n");
  WriteFileBytes(folder.Path("b.md"), "# B\n\n<div style=\"page-break-after: always;\"></div>\n\nc\n");
  Outcome one = Run("execute --no-settings a.md");
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out, "Total 1 pages.\n");
  // The warning counts the near-miss lines and gives the position of the first, the third line of
  // a.md, after "# A" and a blank line.
  EXPECT_EQ(one.err, "a.md: warning: 2 lines look like page breaks but are not: the first is line 3\n");
  Outcome two = Run("execute --no-settings b.md a.md");
  // With two files, results on standard output get name headers. The warning goes only to standard
  // error, prefixed with the file's name, and only for a.md.
  EXPECT_EQ(two.out, "b.md:\nTotal 2 pages.\na.md:\nTotal 1 pages.\n");
  EXPECT_EQ(two.err, "a.md: warning: 2 lines look like page breaks but are not: the first is line 3\n");
  WriteFileBytes(folder.Path("a.md"), "x\n" + near + "\n");
  // With a single near-miss line, the wording turns singular and names that line.
  EXPECT_EQ(Run("execute --no-settings a.md").err,
            "a.md: warning: 1 line looks like a page break but is not one: line 2\n");
}

}  // namespace
