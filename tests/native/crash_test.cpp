// The real tool stopped part-way through each job, as a crash, a power cut
// or "End task" stops it (SIGKILL; TerminateProcess under Wine): the
// document is always its old text or its new one and a backup is never
// short; the next job clears what the stopped one left. And two jobs
// started on one document at once.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"
#include "tool_runner.h"

namespace {

const std::string kBreak = "<div style=\"page-break-after:always\"></div>";
constexpr int kInstants = 8;

std::string Tool() {
  const char* tool = getenv("FOLIOSTAMP_CLI");
  return tool != nullptr ? tool : "";
}

// A long manual: headings, paragraphs and a page break every 40 lines,
// about `megabytes` MiB.
std::string LongDocument(int megabytes, const std::string& title) {
  std::string text = "# " + title + "\n";
  const std::string paragraph =
      "Words of a paragraph that goes on for a while, as paragraphs in manuals do.\n";
  for (int line = 0; text.size() < static_cast<size_t>(megabytes) << 20; ++line) {
    if (line % 40 == 39) {
      text += kBreak + "\n";
    } else if (line % 40 == 0) {
      text += "## Section " + std::to_string(line / 40) + "\n";
    } else {
      text += paragraph;
    }
  }
  return text;
}

// The files a job may leave beside the document, and what each may hold.
struct Expected {
  std::string name;
  std::vector<std::string> texts;  // any of these; "<missing>" for none
};

struct CrashCase {
  const char* job;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> before;  // files as the job starts
  std::vector<Expected> after;
};

std::vector<std::string> OwnFiles(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("out", 0) == 0 || name.rfind("err", 0) == 0) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Lay(const TempFolder& folder, const CrashCase& c) {
  for (const auto& file : c.before) WriteFileBytes(folder.Path(file.first), file.second);
}

// Runs a job to its end in a folder of its own: what it leaves there.
std::string Finished(const CrashCase& c, const std::string& name, double* seconds) {
  TempFolder folder;
  Lay(folder, c);
  auto start = std::chrono::steady_clock::now();
  ToolOutcome outcome = RunTool(Tool(), folder.root(), c.arguments);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(outcome.exitCode, 0) << c.job << ": " << outcome.out << outcome.err;
  return ReadFileBytes(folder.Path(name));
}

void ExpectOneOf(const std::string& text, const Expected& expected, const std::string& when) {
  bool found = std::find(expected.texts.begin(), expected.texts.end(), text) != expected.texts.end();
  EXPECT_TRUE(found) << expected.name << " " << when << ": " << text.size() << " bytes, none of the "
                     << expected.texts.size() << " allowed texts";
}

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Tool().empty()) GTEST_SKIP() << "FOLIOSTAMP_CLI is not set";
    plain = LongDocument(12, "Guide");
    second = LongDocument(4, "Appendix");
  }

  // Stops the job at spread instants of a full run and checks what is left.
  void StopAtInstants(const CrashCase& c, double seconds) {
    for (int k = 0; k <= kInstants; ++k) {
      TempFolder folder;
      Lay(folder, c);
      RunningTool run = StartTool(Tool(), folder.root(), c.arguments, "stopped");
      PauseMicroseconds(static_cast<long long>(seconds * 1e6 * k / kInstants));
      KillTool(&run);
      std::string when = std::string(c.job) + " stopped at " + std::to_string(k) + "/" +
                         std::to_string(kInstants);
      for (const Expected& expected : c.after) {
        ExpectOneOf(ReadFileBytes(folder.Path(expected.name)), expected, when);
      }
      // The same job once more, to its end: it clears the scratch files.
      ToolOutcome again = RunTool(Tool(), folder.root(), c.arguments);
      EXPECT_EQ(again.exitCode, 0) << when << ": " << again.out << again.err;
      std::vector<std::string> names;
      for (const Expected& expected : c.after) names.push_back(expected.name);
      std::sort(names.begin(), names.end());
      EXPECT_EQ(OwnFiles(folder.root()), names) << when;
    }
  }

  std::string plain;
  std::string second;
};

TEST_F(CrashTest, EveryJobLeavesTheOldTextOrTheNew) {
  const std::vector<std::string> options = {"--no-settings", "--annotate-headings"};
  auto With = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, options.begin(), options.end());
    return arguments;
  };
  double seconds = 0;
  CrashCase execute = {"execute", With({"execute", "doc.md"}), {{"doc.md", plain}}, {}};
  const std::string numbered = Finished(execute, "doc.md", &seconds);
  ASSERT_NE(numbered, plain);
  execute.after = {{"doc.md", {plain, numbered}}, {"doc.bak", {"<missing>", plain}}};
  StopAtInstants(execute, seconds);

  CrashCase remove = {"delete", With({"delete", "doc.md"}), {{"doc.md", numbered}}, {}};
  const std::string removed = Finished(remove, "doc.md", &seconds);
  remove.after = {{"doc.md", {numbered, removed}}, {"doc.bak", {"<missing>", numbered}}};
  StopAtInstants(remove, seconds);

  CrashCase undo = {"undo", With({"undo", "doc.md"}), {{"doc.md", numbered}, {"doc.bak", plain}}, {}};
  Finished(undo, "doc.md", &seconds);
  undo.after = {{"doc.md", {numbered, plain}}, {"doc.bak", {plain}}};
  StopAtInstants(undo, seconds);

  CrashCase book = {"execute --continue", With({"execute", "--continue", "a.md", "b.md"}),
                    {{"a.md", plain}, {"b.md", second}}, {}};
  const std::string bookFirst = Finished(book, "a.md", &seconds);
  const std::string bookSecond = Finished(book, "b.md", &seconds);
  book.after = {{"a.md", {plain, bookFirst}},
                {"a.bak", {"<missing>", plain}},
                {"b.md", {second, bookSecond}},
                {"b.bak", {"<missing>", second}}};
  StopAtInstants(book, seconds);

  // Many documents in one run are put in place a few dozen at a time, after
  // all their new texts are on the disk: more than one batch of them.
  CrashCase many = {"execute of many", With({"execute"}), {}, {}};
  for (int i = 0; i < 40; ++i) {
    std::string name = "doc" + std::to_string(i);
    many.arguments.push_back(name + ".md");
    many.before.push_back({name + ".md", LongDocument(0, name) + plain.substr(0, 256 << 10)});
  }
  for (const auto& file : many.before) {
    const std::string name = file.first.substr(0, file.first.size() - 3);
    CrashCase one = {"execute", With({"execute", file.first}), {file}, {}};
    const std::string numberedOne = Finished(one, file.first, &seconds);
    many.after.push_back({file.first, {file.second, numberedOne}});
    many.after.push_back({name + ".bak", {"<missing>", file.second}});
  }
  Finished(many, "doc0.md", &seconds);
  StopAtInstants(many, seconds);
}

// A document with a second hard link is rewritten in place, so a stopped
// job may leave it torn; the backup is then its only whole copy. The next
// Execute must not take the torn text for the document and back it up over
// that copy: it refuses, and Undo brings the text back to both links.
TEST_F(CrashTest, AHardLinkedDocumentStoppedMidwayKeepsItsBackup) {
  const std::vector<std::string> execute = {"execute", "--no-settings", "doc.md"};
  CrashCase whole = {"execute", execute, {{"doc.md", plain}}, {}};
  double seconds = 0;
  const std::string numbered = Finished(whole, "doc.md", &seconds);
  int torn = 0;
  for (int k = 0; k <= kInstants; ++k) {
    TempFolder folder;
    WriteFileBytes(folder.Path("doc.md"), plain);
    std::filesystem::create_hard_link(folder.Path("doc.md"), folder.Path("link.md"));
    RunningTool run = StartTool(Tool(), folder.root(), execute, "stopped");
    PauseMicroseconds(static_cast<long long>(seconds * 1e6 * k / kInstants));
    KillTool(&run);
    const std::string when = "stopped at " + std::to_string(k) + "/" + std::to_string(kInstants);
    const std::string left = ReadFileBytes(folder.Path("doc.md"));
    const std::string backup = ReadFileBytes(folder.Path("doc.bak"));
    EXPECT_TRUE(backup == "<missing>" || backup == plain) << when;
    if (left != plain && left != numbered) ++torn;
    ToolOutcome again = RunTool(Tool(), folder.root(), execute);
    if (again.exitCode == 0) {
      EXPECT_TRUE(left == plain || left == numbered) << when << ": a torn document was taken";
      EXPECT_TRUE(ReadFileBytes(folder.Path("link.md")) == numbered) << when;
      continue;
    }
    EXPECT_EQ(again.exitCode, 1) << when;
    EXPECT_EQ(again.err.rfind("Error: A job was stopped while it rewrote this file in place", 0), 0u)
        << when << ": " << again.err;
    EXPECT_TRUE(ReadFileBytes(folder.Path("doc.bak")) == plain) << when;
    ToolOutcome undo = RunTool(Tool(), folder.root(), {"undo", "doc.md"});
    EXPECT_EQ(undo.exitCode, 0) << when << ": " << undo.err;
    EXPECT_TRUE(ReadFileBytes(folder.Path("link.md")) == plain) << when;
    // Whole again: the next Execute runs.
    EXPECT_EQ(RunTool(Tool(), folder.root(), execute).exitCode, 0) << when;
  }
  // Not asserted, since the instants depend on the machine.
  printf("document torn in %d of %d stops\n", torn, kInstants + 1);
}

// The second of two jobs started on one document, at once or part-way
// through the first, finds the document held and refuses at once, or runs
// after the first: either way both files are whole.
TEST_F(CrashTest, TwoJobsOnOneDocument) {
  CrashCase execute = {"execute", {"execute", "--no-settings", "doc.md"}, {{"doc.md", plain}}, {}};
  double seconds = 0;
  const std::string numbered = Finished(execute, "doc.md", &seconds);
  int refusals = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    TempFolder folder;
    WriteFileBytes(folder.Path("doc.md"), plain);
    RunningTool first = StartTool(Tool(), folder.root(), execute.arguments, "1");
    PauseMicroseconds(static_cast<long long>(seconds * 1e6 * attempt / 4));
    RunningTool second = StartTool(Tool(), folder.root(), execute.arguments, "2");
    int codes[2] = {WaitForTool(&first), WaitForTool(&second)};
    const char* tags[2] = {"1", "2"};
    for (int i = 0; i < 2; ++i) {
      std::string err = ReadFileBytes(folder.Path(std::string("err-") + tags[i] + ".txt"));
      if (codes[i] == 0) continue;
      refusals += 1;
      EXPECT_EQ(codes[i], 1);
      EXPECT_EQ(err.rfind("Busy:", 0), 0u) << err;
    }
    EXPECT_LT(codes[0] + codes[1], 2) << "both refused";
    EXPECT_TRUE(ReadFileBytes(folder.Path("doc.md")) == numbered) << "started " << attempt << "/4 apart";
    // After two jobs one after the other, the backup is the first's output.
    std::string backup = ReadFileBytes(folder.Path("doc.bak"));
    EXPECT_TRUE(backup == plain || (backup == numbered && codes[0] + codes[1] == 0))
        << "started " << attempt << "/4 apart";
  }
  // Not asserted, since the system may run them one after the other.
  printf("second job refused in %d of 4 starts\n", refusals);
}

}  // namespace
