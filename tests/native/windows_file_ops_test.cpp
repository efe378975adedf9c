// The Windows file layer: what other programs may do with the two files
// while a job has them open, a job meeting a file someone else holds, and
// the security of folders and new files.
#include <share.h>
#include <stdio.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/wide_text_win.h"
#include "files/file_ops.h"
#include "test_files.h"

namespace {

std::wstring Wide(const std::string& path) {
  wchar_t wide[kWidePathSize];
  return Utf8ToWide(path.c_str(), wide, kWidePathSize) ? wide : L"";
}

// This process's user, as SDDL names a trustee.
std::string UserSid() {
  HANDLE token = nullptr;
  alignas(8) BYTE buffer[512];
  DWORD size = 0;
  LPSTR text = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
  bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
            ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
  CloseHandle(token);
  std::string sid = ok ? text : "";
  LocalFree(text);
  return sid;
}

// Sets the DACL an SDDL text describes exactly as given: nothing inherited
// is added, nothing propagated.
bool SetDacl(const std::string& path, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  if (sddl.compare(0, 3, "D:P") == 0) what |= PROTECTED_DACL_SECURITY_INFORMATION;
  BOOL ok = SetFileSecurityW(Wide(path).c_str(), what, descriptor);
  LocalFree(descriptor);
  return ok != 0;
}

// A file's DACL as SDDL, its flags cut to the one that tells whether it is
// protected (how the system marks automatic inheritance varies).
std::string DaclText(const std::string& path) {
  alignas(8) static BYTE descriptor[70000];
  DWORD needed = 0;
  LPSTR text = nullptr;
  if (!GetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor, sizeof descriptor, &needed) ||
      !ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &text, nullptr)) {
    return "<unreadable>";
  }
  std::string sddl = text;
  LocalFree(text);
  size_t entries = sddl.find('(');
  if (sddl.compare(0, 2, "D:") != 0 || entries == std::string::npos) return sddl;
  bool isProtected = sddl.substr(0, entries).find('P') != std::string::npos;
  return std::string("D:") + (isProtected ? "P" : "") + sddl.substr(entries);
}

bool OpensWith(const std::string& path, const char* mode) {
  FILE* file = _fsopen(path.c_str(), mode, _SH_DENYNO);
  if (file == nullptr) return false;
  fclose(file);
  return true;
}

TEST(WindowsFileOpsTest, SharingWhileAJobHasTheFilesOpen) {
  TempFolder folder;
  const std::string path = folder.Path("doc.md");
  WriteFileBytes(path, "text\n");

  FILE* reading = OpenSharedForReading(path.c_str());
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(OpensWith(path, "rb"));
  EXPECT_FALSE(OpensWith(path, "r+b"));
  fclose(reading);

  // A document a job holds: others may read it, not write it, and a second
  // job cannot hold it.
  HeldFile held;
  ASSERT_EQ(OpenHeldFile(path.c_str(), true, &held), FileProblem::None);
  EXPECT_TRUE(OpensWith(path, "rb"));
  EXPECT_FALSE(OpensWith(path, "r+b"));
  HeldFile second;
  EXPECT_EQ(OpenHeldFile(path.c_str(), true, &second), FileProblem::Busy);
  LetGo(&held);
}

TEST(WindowsFileOpsTest, FilesHeldByOthersStopTheJobUnchanged) {
  TempFolder folder;
  JobSettings settings;
  settings.markdownPath = folder.Path("doc.md");
  const std::string backup = folder.Path("doc.bak");
  WriteFileBytes(settings.markdownPath, "text\n");
  // Held with no sharing at all, or held for reading with writing denied.
  for (const char* mode : {"r+b", "rb"}) {
    FILE* locked = _fsopen(settings.markdownPath.c_str(), mode, mode[1] == '+' ? _SH_DENYRW : _SH_DENYWR);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(RunJob(Job::Insert, settings), "Busy:" + settings.markdownPath + "\r\n") << mode;
    fclose(locked);
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), "text\n");
    EXPECT_FALSE(FileExists(backup));
  }
}

// ReplaceFileW keeps what the user set on the document; a read-only one is
// not replaced, and the cause is told.
TEST(WindowsFileOpsTest, AttributesStayAndReadOnlyIsRefused) {
  TempFolder folder;
  JobSettings settings;
  settings.markdownPath = folder.Path("doc.md");
  WriteFileBytes(settings.markdownPath, "text\n");
  wchar_t wide[kWidePathSize];
  ASSERT_TRUE(Utf8ToWide(settings.markdownPath.c_str(), wide, kWidePathSize));
  ASSERT_TRUE(SetFileAttributesW(wide, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(RunJob(Job::Insert, settings), "Total 1 pages.");
  EXPECT_NE(GetFileAttributesW(wide) & FILE_ATTRIBUTE_HIDDEN, 0u);

  ASSERT_TRUE(SetFileAttributesW(wide, FILE_ATTRIBUTE_READONLY));
  const std::string before = ReadFileBytes(settings.markdownPath);
  EXPECT_EQ(RunJob(Job::Remove, settings),
            "Error: Access is denied.\r\n" + settings.markdownPath + "\r\n");
  EXPECT_EQ(ReadFileBytes(settings.markdownPath), before);
  SetFileAttributesW(wide, FILE_ATTRIBUTE_NORMAL);
}

// A program that opens the document or its backup for a moment, sharing
// everything (a scanner, an indexer, another job comparing paths), makes
// Windows refuse the rename that puts the new text in place: the job waits
// for it. One that keeps the document open gets the true cause, and the
// document stays as it was.
TEST(WindowsFileOpsTest, AFileOpenedByOthersForAMomentIsStillReplaced) {
  struct Case {
    const char* held;
    int milliseconds;  // how long it is held once the job starts; -1: throughout
    const char* result;
  };
  const Case cases[] = {
      {"doc.md", 300, "Total 2 pages."},
      {"doc.bak", 300, "Total 2 pages."},
      {"doc.md", -1, "Error: Writing failed; the file was left as it was.\r\n"},
  };
  const std::string text = "one\n<div style=\"page-break-after:always\"></div>\ntwo\n";
  for (const Case& c : cases) {
    TempFolder folder;
    JobSettings settings;
    settings.markdownPath = folder.Path("doc.md");
    WriteFileBytes(settings.markdownPath, text);
    WriteFileBytes(folder.Path("doc.bak"), "old backup\n");
    wchar_t wide[kWidePathSize];
    ASSERT_TRUE(Utf8ToWide(folder.Path(c.held).c_str(), wide, kWidePathSize));
    HANDLE other = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::thread closer;
    if (c.milliseconds >= 0) {
      closer = std::thread([&] {
        Sleep(static_cast<DWORD>(c.milliseconds));
        CloseHandle(other);
      });
    }
    std::string expected = c.result;
    if (c.milliseconds < 0) expected += settings.markdownPath + "\r\n";
    EXPECT_EQ(RunJob(Job::Insert, settings), expected) << c.held;
    if (closer.joinable()) {
      closer.join();
    } else {
      CloseHandle(other);
    }
    const std::string after = ReadFileBytes(settings.markdownPath);
    EXPECT_EQ(after != text, c.milliseconds >= 0) << c.held;
    EXPECT_EQ(ReadFileBytes(folder.Path("doc.bak")), text) << c.held;
  }
}

TEST(WindowsFileOpsTest, CopyReplacesAndKeepsAnUntouchedTarget) {
  TempFolder folder;
  const std::string from = folder.Path("a.md");
  const std::string to = folder.Path("a.bak");
  WriteFileBytes(from, "new");
  WriteFileBytes(to, "old");
  EXPECT_EQ(CopyFileReplacing(from.c_str(), to.c_str()), CopyOutcome::Copied);
  EXPECT_EQ(ReadFileBytes(to), "new");
  // A missing source fails before the target is touched.
  EXPECT_EQ(CopyFileReplacing(folder.Path("missing.md").c_str(), to.c_str()),
            CopyOutcome::SourceMissing);
  EXPECT_EQ(ReadFileBytes(to), "new");
  // A locked target is left as it was, whatever its write time.
  FILE* held = _fsopen(to.c_str(), "rb", _SH_DENYWR);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(CopyFileReplacing(from.c_str(), to.c_str()), CopyOutcome::Failed);
  fclose(held);
  EXPECT_EQ(ReadFileBytes(to), "new");
}

// The backup's name is ours: a symbolic link there is refused and the file
// it leads to left alone.
TEST(WindowsFileOpsTest, ALinkAsTheBackupIsRefused) {
  TempFolder folder;
  JobSettings settings;
  settings.markdownPath = folder.Path("doc.md");
  const std::string text = "# One\n<div style=\"page-break-after:always\"></div>\n# Two\n";
  WriteFileBytes(settings.markdownPath, text);
  WriteFileBytes(folder.Path("secret"), "the key");
  wchar_t link[kWidePathSize];
  ASSERT_TRUE(Utf8ToWide(folder.Path("doc.bak").c_str(), link, kWidePathSize));
  WIN32_FIND_DATAW found;
  HANDLE search = INVALID_HANDLE_VALUE;
  if (!CreateSymbolicLinkW(link, L"secret", 0) || (search = FindFirstFileW(link, &found)) == INVALID_HANDLE_VALUE ||
      (FindClose(search), (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)) {
    GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
  }
  for (Job job : {Job::Insert, Job::Remove, Job::Undo}) {
    EXPECT_EQ(RunJob(job, settings), "Error: A link stands where the job keeps a file of its own; it was not "
                                     "followed.\r\n" + folder.Path("doc.bak") + "\r\n");
    EXPECT_EQ(ReadFileBytes(folder.Path("secret")), "the key");
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), text);
  }
}

// The job lets other programs open the document again just before its new
// text takes the place; one that writes it then keeps its text.
TEST(WindowsFileOpsTest, AnotherProgramsWriteBeforeTheReplacingIsKept) {
  TempFolder folder;
  JobSettings settings;
  settings.markdownPath = folder.Path("doc.md");
  const std::string text = "# One\n<div style=\"page-break-after:always\"></div>\n# Two\n";
  const std::string signal = folder.Path("signal");
  for (Job job : {Job::Insert, Job::Undo}) {
    WriteFileBytes(settings.markdownPath, text);
    WriteFileBytes(folder.Path("doc.bak"), "older");
    _putenv_s("FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING", signal.c_str());
    std::string result;
    std::thread running([&] { result = RunJob(job, settings); });
    bool reached = false;
    for (int waited = 0; waited < 20000 && !(reached = FileExists(signal)); waited += 5) Sleep(5);
    if (reached) WriteFileBytes(settings.markdownPath, "# Theirs\n");
    DeleteFileA(signal.c_str());
    running.join();
    _putenv_s("FOLIOSTAMP_TEST_HOLD_BEFORE_REPLACING", "");
    EXPECT_TRUE(reached);
    EXPECT_EQ(result, "Error: Another program changed the file while the job ran; it was left as that program "
                      "wrote it.\r\n" + settings.markdownPath + "\r\n");
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), "# Theirs\n");
    EXPECT_EQ(ReadFileBytes(folder.Path("doc.bak")), job == Job::Undo ? "older" : text);
  }
}

// A hidden document's new backup is hidden too.
TEST(WindowsFileOpsTest, ABackupTakesTheDocumentsAttributes) {
  TempFolder folder;
  JobSettings settings;
  settings.markdownPath = folder.Path("doc.md");
  WriteFileBytes(settings.markdownPath, "# One\n<div style=\"page-break-after:always\"></div>\n# Two\n");
  ASSERT_TRUE(SetFileAttributesA(settings.markdownPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(RunJob(Job::Insert, settings), "Total 2 pages.");
  EXPECT_NE(GetFileAttributesA(folder.Path("doc.bak").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_NE(GetFileAttributesA(settings.markdownPath.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A folder whose DACL lets this user read it but not add files: a rewrite
// there is refused before anything is written, with the cause. A folder
// that cannot be looked at for another reason is no refusal: the rewrite
// tells that cause itself.
TEST(WindowsFileOpsTest, AFolderThatTakesNoNewFilesIsNotWritable) {
  TempFolder folder;
  EXPECT_TRUE(FolderIsWritable(folder.Path("doc.md").c_str()));
  EXPECT_TRUE(FolderIsWritable(folder.Path("missing/doc.md").c_str()));

  const std::string closed = folder.Path("closed");
  ASSERT_TRUE(CreateDirectoryW(Wide(closed).c_str(), nullptr));
  JobSettings settings;
  settings.markdownPath = closed + "/doc.md";
  const std::string text = "# One\n<div style=\"page-break-after:always\"></div>\n# Two\n";
  WriteFileBytes(settings.markdownPath, text);
  const std::string before = DaclText(closed);
  ASSERT_TRUE(SetDacl(closed, "D:P(A;;FRFX;;;" + UserSid() + ")"));
  HANDLE probe = CreateFileW(Wide(closed + "/probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  bool enforced = probe == INVALID_HANDLE_VALUE;
  if (!enforced) {
    CloseHandle(probe);
    DeleteFileW(Wide(closed + "/probe").c_str());
  }
  if (enforced) {
    EXPECT_FALSE(FolderIsWritable(settings.markdownPath.c_str()));
    EXPECT_EQ(RunJob(Job::Insert, settings), "Error: Access is denied.\r\n" + settings.markdownPath + "\r\n");
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), text);
  }
  // The owner may always set the DACL again, so the folder can be removed.
  ASSERT_TRUE(SetDacl(closed, before));
  if (!enforced) {
    GTEST_SKIP() << "a file was made in a folder whose DACL refuses it: Wine keeps a folder's DACL only as Unix "
                    "permission bits, opens a folder for FILE_ADD_FILE whatever they say, and as root makes "
                    "files in it too";
  }
}

// A new backup, and the document rewritten or brought back by Undo, are
// never more open than the document: they take its DACL. The document lets
// in SYSTEM and this user alone: by a DACL of its own (protected), in a
// folder that lets in the same or one that lets in Everyone, or by one it
// inherits from such a folder. A protected DACL gains nothing from an open
// folder (Wine's SetSecurityInfo would add the folder's entries to it).
TEST(WindowsFileOpsTest, NewFilesTakeTheDocumentsSecurity) {
  const std::string user = UserSid();
  ASSERT_FALSE(user.empty());
  const std::string own = "D:PAI(A;;FA;;;SY)(A;;FA;;;" + user + ")";
  const std::string text = "# One\n<div style=\"page-break-after:always\"></div>\n# Two\n";
  struct Case {
    const char* documentDacl;
    bool openFolder;
  };
  for (Case c : {Case{"own", false}, Case{"inherited", false}, Case{"own", true}}) {
    const char* documentDacl = c.openFolder ? "own, in an open folder" : c.documentDacl;
    TempFolder folder;
    const std::string closed = folder.Path("closed");
    ASSERT_TRUE(CreateDirectoryW(Wide(closed).c_str(), nullptr));
    ASSERT_TRUE(SetDacl(closed, c.openFolder ? "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")(A;OICI;FR;;;WD)"
                                             : "D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")"));
    JobSettings settings;
    settings.markdownPath = closed + "/doc.md";
    WriteFileBytes(settings.markdownPath, text);
    // Under Wine a new file takes no DACL from its folder, only the umask's
    // bits, so only the document's own DACL shuts Everyone out there.
    if (std::string(c.documentDacl) == "own") {
      ASSERT_TRUE(SetDacl(settings.markdownPath, own));
      ASSERT_EQ(DaclText(settings.markdownPath).find(";WD)"), std::string::npos);
    }
    const std::string dacl = DaclText(settings.markdownPath);

    EXPECT_EQ(RunJob(Job::Insert, settings), "Total 2 pages.") << documentDacl;
    EXPECT_EQ(DaclText(closed + "/doc.bak"), dacl) << documentDacl << " backup";
    EXPECT_EQ(DaclText(settings.markdownPath), dacl) << documentDacl << " rewritten";
    EXPECT_EQ(RunJob(Job::Undo, settings), "Done undo.") << documentDacl;
    EXPECT_EQ(ReadFileBytes(settings.markdownPath), text) << documentDacl;
    EXPECT_EQ(DaclText(settings.markdownPath), dacl) << documentDacl << " brought back";
    EXPECT_EQ(DaclText(closed + "/doc.bak"), dacl) << documentDacl << " backup after undo";
    SetDacl(closed, "D:(A;OICI;FA;;;WD)");
  }
}

}  // namespace
