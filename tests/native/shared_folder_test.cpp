// A shared folder (mode 1777, as /tmp) where another user (uid 1001) puts
// links and files where the jobs keep their own, and another program writes
// the document while a job runs: nothing outside what the user named is
// written, created or read into a document, and another program's text is
// never lost. The cases that need a second user run as root and skip
// otherwise.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "files/file_ops.h"
#include "test_files.h"

namespace {

const std::string kBreak = "<div style=\"page-break-after:always\"></div>";
const std::string kPlain = "# One\n" + kBreak + "\n# Two\n";
const std::string kNumbered = " 2 / 2</span>";  // part of what Execute writes
constexpr uid_t kOtherUser = 1001;

std::string Line(const std::string& first, const std::string& path) { return first + "\r\n" + path + "\r\n"; }

const std::string kLinkRefused = "Error: A link stands where the job keeps a file of its own; it was not followed.";
const std::string kLinkToNothing = "Error: The file is a link that leads to nothing; it was not followed.";
const std::string kNotOurs = "Error: A file the job did not make stands where it keeps one of its own; it was left alone.";
const std::string kChanged =
    "Error: Another program changed the file while the job ran; it was left as that program wrote it.";

// A folder as /tmp is: everyone may make files, only their owner may
// remove them.
class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chmod(folder.root().c_str(), 01777), 0);
    settings.markdownPath = folder.Path("doc.md");
    WriteFileBytes(settings.markdownPath, kPlain);
  }

  // The document and what stands beside it belong to the other user.
  bool GiveToOtherUser(const std::string& name) {
    return geteuid() == 0 && lchown(folder.Path(name).c_str(), kOtherUser, kOtherUser) == 0;
  }

  TempFolder folder;
  JobSettings settings;
};

struct stat StatOf(const std::string& path) {
  struct stat info = {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(SharedFolderTest, ALinkAsTheBackupIsRefusedAndNeverFollowed) {
  const std::string secret = folder.Path("secret");
  const std::string backup = folder.Path("doc.bak");
  for (bool dangling : {false, true}) {
    for (Job job : {Job::Insert, Job::Remove, Job::Undo}) {
      std::filesystem::remove(secret);
      std::filesystem::remove(backup);
      if (!dangling) {
        WriteFileBytes(secret, "the key");
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
      }
      ASSERT_EQ(symlink("secret", backup.c_str()), 0);
      GiveToOtherUser("doc.md");
      GiveToOtherUser("doc.bak");
      EXPECT_EQ(RunJob(job, settings), Line(kLinkRefused, backup)) << dangling;
      EXPECT_EQ(ReadFileBytes(settings.markdownPath), kPlain);
      EXPECT_TRUE(S_ISLNK(StatOf(backup).st_mode));
      if (dangling) {
        EXPECT_FALSE(FileExists(secret)) << "made through a link to nothing";
      } else {
        EXPECT_EQ(ReadFileBytes(secret), "the key");
      }
    }
  }
}

// Undo brings a missing document back, but never makes a file wherever a
// planted link to nothing points.
TEST_F(SharedFolderTest, UndoThroughADocumentLinkToNothingIsRefused) {
  ASSERT_EQ(mkdir(folder.Path("closed").c_str(), 0755), 0);
  std::filesystem::remove(settings.markdownPath);
  ASSERT_EQ(symlink("closed/made.md", settings.markdownPath.c_str()), 0);
  WriteFileBytes(folder.Path("doc.bak"), "their text");
  GiveToOtherUser("doc.md");
  GiveToOtherUser("doc.bak");
  EXPECT_EQ(RunJob(Job::Undo, settings), Line(kLinkToNothing, settings.markdownPath));
  EXPECT_FALSE(FileExists(folder.Path("closed/made.md")));
}

// Another user takes every scratch name of the document (links, or files
// of their own): the job never writes through them, leaves them, and says
// why, naming one, rather than that the document is busy.
TEST_F(SharedFolderTest, ScratchNamesAllTakenByAnotherUserAreNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  const std::string secret = folder.Path("secret");
  const std::string first = folder.Path(".doc.md.foliostamp-00000000.tmp");
  for (bool link : {true, false}) {
    WriteFileBytes(secret, "the key");
    for (int slot = 0; slot < 8; ++slot) {
      std::string name = ".doc.md.foliostamp-0000000" + std::to_string(slot) + ".tmp";
      std::filesystem::remove(folder.Path(name));
      if (link) {
        ASSERT_EQ(symlink("secret", folder.Path(name).c_str()), 0);
      } else {
        WriteFileBytes(folder.Path(name), "theirs");
      }
      ASSERT_TRUE(GiveToOtherUser(name));
    }
    EXPECT_EQ(RunJob(Job::Insert, settings), Line(link ? kLinkRefused : kNotOurs, first)) << link;
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), kPlain) << link;
    EXPECT_EQ(ReadFileBytes(secret), "the key") << link;
    EXPECT_EQ(link ? S_ISLNK(StatOf(first).st_mode) : S_ISREG(StatOf(first).st_mode), true) << link;
    if (!link) EXPECT_EQ(ReadFileBytes(first), "theirs");
  }
}

// The rewrite mark of a hard-linked document is made new: a link planted at
// its name is not followed, a file there is not ours. Neither is removed,
// and neither makes a job refuse a document that needs no mark.
TEST_F(SharedFolderTest, APlantedMarkIsNeitherFollowedTrustedNorRemoved) {
  const std::string mark = folder.Path(".doc.md.foliostamp-rewriting");
  struct Planted {
    const char* what;
    bool link;
  };
  for (Planted planted : {Planted{"a link to nothing", true}, Planted{"an empty file", false}}) {
    std::filesystem::remove(mark);
    std::filesystem::remove(folder.Path("made"));
    std::filesystem::remove(folder.Path("second.md"));
    WriteFileBytes(settings.markdownPath, kPlain);
    if (planted.link) {
      ASSERT_EQ(symlink("made", mark.c_str()), 0);
    } else {
      WriteFileBytes(mark, "");
    }
    GiveToOtherUser(".doc.md.foliostamp-rewriting");
    EXPECT_FALSE(RewriteWasStopped(settings.markdownPath.c_str())) << planted.what;
    // One link: replaced by a rename, no mark needed.
    EXPECT_EQ(RunJob(Job::Insert, settings), "Total 2 pages.") << planted.what;
    // Two links: rewritten in place, which needs the mark's name.
    ASSERT_EQ(link(settings.markdownPath.c_str(), folder.Path("second.md").c_str()), 0);
    std::string before = ReadFileBytes(settings.markdownPath);
    EXPECT_EQ(RunJob(Job::Remove, settings), Line(planted.link ? kLinkRefused : kNotOurs, mark)) << planted.what;
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), before);
    EXPECT_FALSE(FileExists(folder.Path("made"))) << planted.what;
    // Undo neither trusts nor removes it.
    EXPECT_NE(RunJob(Job::Undo, settings), "Done undo.") << planted.what;
    EXPECT_EQ(planted.link ? S_ISLNK(StatOf(mark).st_mode) : S_ISREG(StatOf(mark).st_mode), true) << planted.what;
  }
}

// A mark naming this document stands for a stopped rewrite; one naming
// another file, or owned by another user, does not.
TEST_F(SharedFolderTest, OnlyAMarkNamingTheDocumentCounts) {
  const std::string mark = folder.Path(".doc.md.foliostamp-rewriting");
  HeldFile held;
  ASSERT_EQ(OpenHeldFile(settings.markdownPath.c_str(), false, &held), FileProblem::None);
  FileStamp stamp = held.stamp;
  LetGo(&held);
  char text[128];
  ASSERT_TRUE(FormRewriteMarkText(stamp, text, sizeof text));
  WriteFileBytes(mark, text);
  EXPECT_TRUE(RewriteWasStopped(settings.markdownPath.c_str()));
  stamp.index += 1;
  ASSERT_TRUE(FormRewriteMarkText(stamp, text, sizeof text));
  WriteFileBytes(mark, text);
  EXPECT_FALSE(RewriteWasStopped(settings.markdownPath.c_str()));
  ClearRewriteMark(settings.markdownPath.c_str());
  EXPECT_TRUE(FileExists(mark)) << "a mark not ours was removed";
  if (geteuid() != 0) GTEST_SKIP() << "the other user's mark needs root to make";
  stamp.index -= 1;
  ASSERT_TRUE(FormRewriteMarkText(stamp, text, sizeof text));
  WriteFileBytes(mark, text);
  ASSERT_TRUE(GiveToOtherUser(".doc.md.foliostamp-rewriting"));
  EXPECT_FALSE(RewriteWasStopped(settings.markdownPath.c_str())) << "a mark of a user who does not own the document";
}

// Holds the job just before it compares the document and puts its new text
// in place, runs act there, and lets it go on.
template <typename Act>
std::string RunJobMeanwhile(Job job, const JobSettings& settings, const std::string& signal, Act act) {
  setenv("FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING", signal.c_str(), 1);
  std::string text;
  std::thread running([&] { text = RunJob(job, settings); });
  bool reached = false;
  for (int waited = 0; waited < 20000 && !(reached = FileExists(signal)); waited += 5) usleep(5000);
  if (reached) act();
  std::filesystem::remove(signal);
  running.join();
  unsetenv("FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING");
  EXPECT_TRUE(reached) << "the job never came to the instant before replacing";
  return text;
}

// An editor saves (in place, or by putting a new file in the place) while
// the job runs: its text stays, the job says so, the backup is kept.
TEST_F(SharedFolderTest, AnotherProgramsSaveDuringAJobIsKept) {
  struct Save {
    const char* how;
    bool rename;
  };
  for (Save save : {Save{"in place", false}, Save{"by a rename", true}}) {
    for (Job job : {Job::Insert, Job::Remove, Job::Undo}) {
      WriteFileBytes(settings.markdownPath, kPlain);
      WriteFileBytes(folder.Path("doc.bak"), "older");
      const std::string theirs = "# Theirs\n";
      std::string text = RunJobMeanwhile(job, settings, folder.Path("signal"), [&] {
        if (save.rename) {
          WriteFileBytes(folder.Path("editor.tmp"), theirs);
          std::filesystem::rename(folder.Path("editor.tmp"), settings.markdownPath);
        } else {
          WriteFileBytes(settings.markdownPath, theirs);
        }
      });
      EXPECT_EQ(text, Line(kChanged, settings.markdownPath)) << save.how;
      EXPECT_EQ(ReadFileBytes(settings.markdownPath), theirs) << save.how;
      EXPECT_EQ(ReadFileBytes(folder.Path("doc.bak")), job == Job::Undo ? "older" : kPlain) << save.how;
      int left = 0;
      for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
        left += entry.path().filename().string().find("foliostamp-") != std::string::npos ? 1 : 0;
      }
      EXPECT_EQ(left, 0) << save.how << ": a scratch file was left";
    }
  }
}

// `current` switched from r1 to r2 while Execute runs on current/guide.md:
// the job works on the folder it opened, so r2 gains nothing.
TEST_F(SharedFolderTest, AFolderLinkSwitchedDuringAJobChangesNothingElsewhere) {
  for (const char* name : {"r1", "r2"}) {
    ASSERT_EQ(mkdir(folder.Path(name).c_str(), 0755), 0);
    WriteFileBytes(folder.Path(std::string(name) + "/guide.md"), std::string("# ") + name + "\n" + kBreak + "\nmore\n");
  }
  ASSERT_EQ(symlink("r1", folder.Path("current").c_str()), 0);
  JobSettings guide;
  guide.markdownPath = folder.Path("current/guide.md");
  std::string text = RunJobMeanwhile(Job::Insert, guide, folder.Path("signal"), [&] {
    ASSERT_EQ(symlink("r2", folder.Path("next").c_str()), 0);
    std::filesystem::rename(folder.Path("next"), folder.Path("current"));
  });
  EXPECT_EQ(text, "Total 2 pages.");
  EXPECT_EQ(ReadFileBytes(folder.Path("r2/guide.md")), "# r2\n" + kBreak + "\nmore\n");
  EXPECT_FALSE(FileExists(folder.Path("r2/guide.bak")));
  EXPECT_NE(ReadFileBytes(folder.Path("r1/guide.md")).find(kNumbered), std::string::npos);
  EXPECT_EQ(ReadFileBytes(folder.Path("r1/guide.bak")), "# r1\n" + kBreak + "\nmore\n");
}

void KeepReport(void* context, const JobReport& report) { *static_cast<std::string*>(context) = report.text; }

JobInput PlainInput(const std::string& path) {
  JobInput job = BareJobInput(path.c_str());
  job.tocPageCount = "1";
  job.customColor = "blue";
  job.fontSizePercent = "80";
  return job;
}

// The backup, a new output and a document Undo brings back are never more
// open than the document they come from, under the umask; root gives them
// the document's owner.
TEST_F(SharedFolderTest, WhatAJobMakesIsNoMoreOpenThanTheDocument) {
  mode_t before = umask(022);
  for (mode_t mode : {0600, 0640, 0644}) {
    WriteFileBytes(settings.markdownPath, kPlain);
    WriteFileBytes(folder.Path("doc.bak"), "an old backup, open to all");
    ASSERT_EQ(chmod(folder.Path("doc.bak").c_str(), 0644), 0);
    ASSERT_EQ(chmod(settings.markdownPath.c_str(), mode), 0);
    bool other = GiveToOtherUser("doc.md");
    EXPECT_EQ(RunJob(Job::Insert, settings), "Total 2 pages.");
    struct stat backup = StatOf(folder.Path("doc.bak"));
    EXPECT_EQ(backup.st_mode & 07777, mode);
    if (other) {
      EXPECT_EQ(backup.st_uid, kOtherUser);
    }
    std::filesystem::remove(folder.Path("out.md"));
    std::string text;
    RewriteToOutput(RewriteKind::Insert, PlainInput(settings.markdownPath), folder.Path("out.md").c_str(), KeepReport,
                    &text);
    EXPECT_EQ(text, "Total 2 pages.");
    EXPECT_EQ(StatOf(folder.Path("out.md")).st_mode & 07777, mode);
    std::filesystem::remove(settings.markdownPath);
    EXPECT_EQ(RunJob(Job::Undo, settings), "Done undo.");
    EXPECT_EQ(StatOf(settings.markdownPath).st_mode & 07777, mode);
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), kPlain);
  }
  umask(before);
}

// A job killed while it wrote an output leaves its scratch file; the next
// job writing that output clears it, and one a running job holds stays.
TEST_F(SharedFolderTest, TheNextJobClearsAnOutputsLeftScratchFile) {
  const std::string output = folder.Path("out.md");
  char left[8192];
  char held[8192];
  ASSERT_TRUE(FormScratchPath(output.c_str(), kScratchSlots - 1, left, sizeof left));
  ASSERT_TRUE(FormScratchPath(output.c_str(), 0, held, sizeof held));
  WriteFileBytes(left, "a whole copy, torn");
  Replacement running;
  ASSERT_EQ(BeginReplacement(output.c_str(), ReplaceWay::ThroughOtherKinds, &running), FileProblem::None);
  ASSERT_STREQ(running.scratch, held);
  EXPECT_FALSE(FileExists(left));
  // Another job meanwhile leaves the running one's scratch file alone.
  std::string text;
  RewriteToOutput(RewriteKind::Insert, PlainInput(settings.markdownPath), output.c_str(), KeepReport, &text);
  EXPECT_EQ(text, "Total 2 pages.");
  EXPECT_NE(ReadFileBytes(output).find(kNumbered), std::string::npos);
  EXPECT_TRUE(FileExists(held)) << "a running job's scratch file was removed";
  AbandonReplacement(&running);
  EXPECT_FALSE(FileExists(held));
}

// Standard input's spool has no name in the folder for temporary files,
// so nothing stays there whatever stops the job.
TEST_F(SharedFolderTest, TheStandardInputSpoolHasNoName) {
  const std::string spools = folder.Path("tmp");
  ASSERT_EQ(mkdir(spools.c_str(), 0700), 0);
  const char* before = getenv("TMPDIR");
  std::string kept = before != nullptr ? before : "";
  setenv("TMPDIR", spools.c_str(), 1);
  static char buffer[4096];
  FILE* spool = OpenScratchFile(buffer, sizeof buffer);
  ASSERT_NE(spool, nullptr);
  EXPECT_EQ(fputs("kept", spool) >= 0 && fflush(spool) == 0, true);
  EXPECT_TRUE(std::filesystem::is_empty(spools));
  fclose(spool);
  if (before != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// A pipe where the backup goes, with "keep an existing backup" set: the job
// never waits on it and names it.
TEST_F(SharedFolderTest, APipeAsTheBackupIsNotAFile) {
  const std::string backup = folder.Path("doc.bak");
  ASSERT_EQ(mkfifo(backup.c_str(), 0600), 0);
  for (int keep : {0, 1}) {
    settings.keepExistingBackup = keep;
    EXPECT_EQ(RunJob(Job::Insert, settings), Line("Error: Not a file.", backup)) << keep;
    EXPECT_EQ(RunJob(Job::Undo, settings), Line("Error: Not a file.", backup)) << keep;
  }
  EXPECT_EQ(ReadFileBytes(settings.markdownPath), kPlain);
}

// Causes told as they are.
TEST_F(SharedFolderTest, EachRefusalNamesTheTrueCause) {
  // The backup is the document itself, by a hard link or a symbolic one.
  const std::string backup = folder.Path("doc.bak");
  ASSERT_EQ(link(settings.markdownPath.c_str(), backup.c_str()), 0);
  EXPECT_EQ(RunJob(Job::Insert, settings),
            "Error: The backup is the file itself.\r\n" + settings.markdownPath + "\r\n" + backup + "\r\n");
  std::filesystem::remove(backup);
  // A name the document may have, whose backup's name is one byte too long.
  JobSettings longName;
  longName.markdownPath = folder.Path(std::string(252, 'n') + ".md");
  WriteFileBytes(longName.markdownPath, kPlain);
  EXPECT_EQ(RunJob(Job::Insert, longName),
            Line("Error: The name is too long for the file system.", folder.Path(std::string(252, 'n') + ".bak")));
  EXPECT_EQ(ReadFileBytes(longName.markdownPath), kPlain);
  // Two documents whose backups would share one name.
  WriteFileBytes(folder.Path("doc.mdx"), kPlain);
  for (Job job : {Job::Insert, Job::Remove}) {
    EXPECT_EQ(RunJob(job, settings), "Error: Another file beside it would use the same backup.\r\n" +
                                         settings.markdownPath + "\r\n" + folder.Path("doc.mdx") + "\r\n");
  }
  EXPECT_EQ(ReadFileBytes(settings.markdownPath), kPlain);
  EXPECT_FALSE(FileExists(backup));
}

}  // namespace
