// foliostamp-cli among files it was not made for: pipes, devices and
// folders where a file should be (never waited on, always named), a
// settings file that cannot be read (the real reason), standard input's
// spool after a kill, another program's save during a run of many
// documents, and a book run by a user who may not write one of its
// chapters, in a folder shared with others.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_files.h"

namespace {

const std::string kBreak = "<div style=\"page-break-after:always\"></div>";
constexpr int kOtherUser = 1001;

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Tool() {
  const char* tool = getenv("FOLIOSTAMP_CLI");
  return tool != nullptr ? tool : "";
}

class CliFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Tool().empty()) GTEST_SKIP() << "FOLIOSTAMP_CLI is not set";
  }

  // Runs the tool in the temp folder; a run that waits longer than ten
  // seconds is stopped and counts as hanging (exit code 124). With `as`,
  // it runs as that user; environment goes before it ("NAME=value ").
  Outcome Run(const std::string& arguments, int as = -1, const std::string& environment = "") {
    std::string user = as < 0 ? "" : "setpriv --reuid=" + std::to_string(as) + " --regid=" + std::to_string(as) +
                                         " --clear-groups ";
    std::filesystem::remove(folder.Path("out.txt"));
    std::filesystem::remove(folder.Path("err.txt"));
    std::string command = "cd '" + folder.root() + "' && TMPDIR='" + folder.root() + "' " + user +
                          environment + "timeout 10 '" + Tool() + "' " + arguments + " </dev/null >out.txt 2>err.txt";
    int status = system(command.c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadFileBytes(folder.Path("out.txt"));
    outcome.err = ReadFileBytes(folder.Path("err.txt"));
    return outcome;
  }

  TempFolder folder;
};

std::string UsageLine(const std::string& reason) {
  return "foliostamp-cli: " + reason + " (see foliostamp-cli --help)\n";
}

TEST_F(CliFilesTest, TheSettingsFileNamesWhyItCannotBeRead) {
  WriteFileBytes(folder.Path("a.md"), "# A\n" + kBreak + "\n");
  ASSERT_EQ(mkfifo(folder.Path("pipe.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.Path("folder.ini").c_str(), 0755), 0);
  struct Case {
    const char* arguments;
    std::string err;
  };
  const Case cases[] = {
      {"execute --settings missing.ini a.md", UsageLine("the settings file 'missing.ini' does not exist")},
      {"execute --settings folder.ini a.md", UsageLine("the settings file 'folder.ini' is not a file")},
      {"execute --settings pipe.ini a.md", UsageLine("the settings file 'pipe.ini' is not a file")},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, 2) << c.arguments;
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
  // The default file in the current folder: a pipe, or a link to a device
  // that never ends, is named and never read.
  for (bool pipe : {true, false}) {
    std::filesystem::remove(folder.Path("Foliostamp.ini"));
    if (pipe) {
      ASSERT_EQ(mkfifo(folder.Path("Foliostamp.ini").c_str(), 0600), 0);
    } else {
      ASSERT_EQ(symlink("/dev/zero", folder.Path("Foliostamp.ini").c_str()), 0);
    }
    for (const char* command : {"execute a.md", "check a.md", "undo a.md"}) {
      Outcome outcome = Run(command);
      EXPECT_EQ(outcome.exitCode, 2) << command;
      EXPECT_EQ(outcome.err, UsageLine("the settings file 'Foliostamp.ini' is not a file")) << command;
    }
  }
  std::filesystem::remove(folder.Path("Foliostamp.ini"));
  EXPECT_EQ(Run("execute a.md").exitCode, 0) << "no settings file is no fault";
  if (geteuid() != 0) GTEST_SKIP() << "a file its reader may not read needs root to set up here";
  WriteFileBytes(folder.Path("closed.ini"), "20\r\n");
  ASSERT_EQ(chmod(folder.Path("closed.ini").c_str(), 0600), 0);
  ASSERT_EQ(chmod(folder.root().c_str(), 01777), 0);
  ASSERT_EQ(chown(folder.Path("a.md").c_str(), kOtherUser, kOtherUser), 0);
  Outcome outcome = Run("execute --settings closed.ini a.md", kOtherUser);
  EXPECT_EQ(outcome.err, UsageLine("the settings file 'closed.ini' may not be read (access is denied)"));
}

TEST_F(CliFilesTest, VerifyNeverWaitsOnAPipeADeviceOrAFolder) {
  WriteFileBytes(folder.Path("a.md"), "# A\n");
  WriteFileBytes(folder.Path("a.pdf"), "%PDF-1.4\n");
  ASSERT_EQ(mkfifo(folder.Path("pipe.md").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder.Path("pipe.pdf").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.Path("zero.md").c_str()), 0);
  ASSERT_EQ(mkdir(folder.Path("folder.pdf").c_str(), 0755), 0);
  Outcome probe = Run("verify a.md a.pdf");
  if (probe.exitCode == 2) GTEST_SKIP() << "built without PDF support: " << probe.err;
  struct Case {
    const char* arguments;
    const char* named;
  };
  const Case cases[] = {
      {"verify pipe.md a.pdf", "pipe.md"},
      {"verify zero.md a.pdf", "zero.md"},
      {"verify a.md pipe.pdf", "pipe.pdf"},
      {"verify a.md folder.pdf", "folder.pdf"},
      {"verify --fix pipe.md a.pdf", "pipe.md"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.exitCode, 1) << c.arguments;
    EXPECT_EQ(outcome.err, std::string("Error: Not a file.\n") + c.named + "\n") << c.arguments;
  }
}

// Standard input kept for a second reading has no name in the folder for
// temporary files, so a kill leaves nothing there.
TEST_F(CliFilesTest, AKilledRunLeavesNoSpoolBehind) {
  const std::string spools = folder.Path("tmp");
  ASSERT_EQ(mkdir(spools.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(folder.Path("input").c_str(), 0600), 0);
  for (const char* arguments : {"execute -o out.md -", "verify - a.pdf", "check -"}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("TMPDIR", spools.c_str(), 1);
      std::string command = "exec '" + Tool() + "' " + arguments + " <'" + folder.Path("input") + "' >/dev/null 2>&1";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The writer's end stays open: the tool has begun its spool and waits
    // for more.
    FILE* writer = fopen(folder.Path("input").c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    fputs("# Part\n", writer);
    fflush(writer);
    usleep(300000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fclose(writer);
    EXPECT_TRUE(std::filesystem::is_empty(spools)) << arguments << " left its spool";
  }
}

// Defect: a chapter the user may not write was refused only after the
// chapters before it were rewritten. As a user who may write ch1 and ch2
// but not the folder of ch3, in a folder shared with others, the book is
// refused as a whole and nothing changes.
TEST_F(CliFilesTest, ABookWithAChapterTheUserMayNotWriteChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  ASSERT_EQ(chmod(folder.root().c_str(), 01777), 0);
  const std::string one = "# One\n" + kBreak + "\n";
  ASSERT_EQ(mkdir(folder.Path("ro").c_str(), 0755), 0);
  for (const char* name : {"ch1.md", "ch2.md", "ro/ch3.md"}) {
    WriteFileBytes(folder.Path(name), one);
    ASSERT_EQ(chown(folder.Path(name).c_str(), kOtherUser, kOtherUser), 0);
  }
  ASSERT_EQ(chmod(folder.Path("ro").c_str(), 0555), 0);
  ASSERT_EQ(chown(folder.Path("ro").c_str(), kOtherUser, kOtherUser), 0);
  Outcome outcome = Run("execute --no-settings --continue ch1.md ch2.md ro/ch3.md", kOtherUser);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "ch1.md:\nError: Not numbered, because another file of the book was refused.\n"
            "ch2.md:\nError: Not numbered, because another file of the book was refused.\n"
            "ro/ch3.md:\nError: Access is denied.\nro/ch3.md\n");
  for (const char* name : {"ch1.md", "ch2.md", "ro/ch3.md"}) EXPECT_EQ(ReadFileBytes(folder.Path(name)), one) << name;
  EXPECT_FALSE(FileExists(folder.Path("ch1.bak")));
  EXPECT_FALSE(FileExists(folder.Path("ch2.bak")));
}

// No space left when the new text is written (the first write the job
// makes fails as a full disk does): the cause is told and the file is left
// as it was, with no scratch file beside it.
TEST_F(CliFilesTest, AFullDiskIsTold) {
  if (system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string text = "# One\n" + kBreak + "\n# Two\n";
  struct Case {
    const char* arguments;
    const char* named;
  };
  const Case cases[] = {
      {"execute --no-settings --no-backup doc.md", "doc.md"},
      {"execute --no-settings -o out.md doc.md", "out.md"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(folder.Path("doc.md"), text);
    std::string command = "cd '" + folder.root() +
                          "' && strace -f -qq -o /dev/null -e trace=write -e inject=write:error=ENOSPC:when=1 '" +
                          Tool() + "' " + c.arguments + " >out.txt 2>err.txt";
    int status = system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.arguments;
    EXPECT_EQ(ReadFileBytes(folder.Path("err.txt")),
              std::string("Error: The disk is full; the file was left as it was.\n") + c.named + "\n")
        << c.arguments;
    EXPECT_EQ(ReadFileBytes(folder.Path("doc.md")), text) << c.arguments;
    EXPECT_FALSE(FileExists(folder.Path("out.md"))) << c.arguments;
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
      left += entry.path().filename().string().find("foliostamp-") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(left, 0) << c.arguments << ": a scratch file was left";
  }
}

// A run of many documents makes their new texts last together, then puts
// each in its place. Another program saves one of them meanwhile (held at
// the instant before the first document takes its place): that one keeps
// the other program's text and is told, its backup stays, the others are
// numbered, and nothing is left behind.
TEST_F(CliFilesTest, AnotherProgramsSaveDuringARunOfManyIsKept) {
  const std::string one = "# One\n" + kBreak + "\nmore\n";
  const std::string theirs = "# Theirs\n";
  const std::string signal = folder.Path("signal");
  for (const char* backups : {"--no-backup", "--keep-backup"}) {
    for (const char* name : {"a.md", "b.md", "c.md"}) {
      WriteFileBytes(folder.Path(name), one);
      std::filesystem::remove(folder.Path(std::string(name, 1) + ".bak"));
    }
    Outcome outcome;
    std::thread running([&] {
      outcome = Run(std::string("execute --no-settings ") + backups + " a.md b.md c.md", -1,
                    "FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING='" + signal + "' ");
    });
    // The job stops before each document takes its place.
    int holds = 0;
    for (int waited = 0; holds < 3 && waited < 10000; waited += 5) {
      if (!FileExists(signal)) {
        usleep(5000);
        continue;
      }
      if (holds++ == 0) WriteFileBytes(folder.Path("b.md"), theirs);
      std::filesystem::remove(signal);
    }
    running.join();
    EXPECT_EQ(holds, 3) << backups;
    EXPECT_EQ(outcome.exitCode, 1) << backups;
    EXPECT_EQ(outcome.out, "a.md:\nTotal 2 pages.\nc.md:\nTotal 2 pages.\n") << backups;
    EXPECT_EQ(outcome.err,
              "b.md:\nError: Another program changed the file while the job ran; it was left as that program "
              "wrote it.\nb.md\n")
        << backups;
    EXPECT_EQ(ReadFileBytes(folder.Path("b.md")), theirs) << backups;
    for (const char* name : {"a.md", "c.md"}) {
      EXPECT_NE(ReadFileBytes(folder.Path(name)).find(" 2 / 2"), std::string::npos) << backups << " " << name;
    }
    bool withBackups = std::string(backups) != "--no-backup";
    for (const char* name : {"a.bak", "b.bak", "c.bak"}) {
      EXPECT_EQ(FileExists(folder.Path(name)), withBackups) << backups << " " << name;
      if (withBackups) EXPECT_EQ(ReadFileBytes(folder.Path(name)), one) << backups << " " << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
      EXPECT_EQ(entry.path().filename().string().find("foliostamp-"), std::string::npos)
          << backups << " left " << entry.path();
    }
  }
}

// A job clearing what stopped jobs left meets the scratch file another job
// has just made, before that job locks it (its lock held back a second):
// it takes the file for a leftover and removes it. The other job must not
// go on with a file that has lost its name; it takes another, and both
// outputs are whole.
TEST_F(CliFilesTest, AScratchFileTakenForALeftoverIsNotUsed) {
  if (system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string text = "# One\n" + kBreak + "\nmore\n";
  WriteFileBytes(folder.Path("doc.md"), text);
  int first = -1;
  std::thread held([&] {
    std::string command = "cd '" + folder.root() +
                          "' && strace -f -qq -o /dev/null -e trace=flock -e inject=flock:delay_enter=1000000:when=1 '" +
                          Tool() + "' execute --no-settings -o out.md doc.md >first-out.txt 2>first-err.txt";
    int status = system(command.c_str());
    first = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  });
  usleep(400000);
  Outcome second = Run("execute --no-settings -o out.md doc.md");
  held.join();
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(first, 0) << ReadFileBytes(folder.Path("first-err.txt"));
  EXPECT_NE(ReadFileBytes(folder.Path("out.md")).find(" 2 / 2"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    EXPECT_EQ(entry.path().filename().string().find("foliostamp-"), std::string::npos) << "left " << entry.path();
  }
}

}  // namespace
