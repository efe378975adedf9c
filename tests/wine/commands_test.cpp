/*
 * Drives the main window's command rows end to end through the shared WindowTest fixture. Most
 * tests write a Markdown file under Path, fill text slots or controls, click a row and wait with
 * WaitForJobEnd before reading TextSlots, Settings, check marks or file bytes, because Execute,
 * Delete and a confirmed Undo run their work on JobThread. Message boxes are answered by
 * BoxAnswerer and file dialogs by DialogDriver, whose thread is started before Click. Tests that
 * loop over cases call CloseWindow and ResetStores first, so each case starts from fresh stores
 * and a fresh window.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/commands_win.h"
#include "common/store.h"
#include "form/form_win.h"
#include "files/file_ops.h"
#include "wine_support.h"

namespace {

using CommandTest = WindowTest;

// The page-break line the documents use, ending in CRLF like every other test line; SmallDocument
// holds two of them, so it has three pages.
const char kBreak[] = "<div style=\"page-break-after:always;\"></div>\r\n";

// Three headed pages with CRLF line ends throughout; Execute on it reports "Total 3 pages."
std::string SmallDocument() {
  // A blank line after each break: what a removal leaves, so Delete gives it back.
  return std::string("# One\r\ntext\r\n") + kBreak + "\r\n# Two\r\nmore\r\n" + kBreak +
         "\r\n# Three\r\nend\r\n";
}

// Searches again one byte past each hit, so overlapping matches count too: "aa" in "aaa" gives 2.
// An empty what matches at every position and gives text.size() + 1.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// True only for BST_CHECKED, so an indeterminate state reads as unchecked.
bool Checked(int row) {
  return SendMessageA(ControlHandles[row], BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Rows that must be disabled while a job runs and enabled again once it ends or fails.
const int kLockedRows[] = {4, 10, 12, 14, 16, 21, 26, 41, 42, 43, 44, 47, 49};
// Rows that stay enabled during a job; InputsLockedWhileAJobRuns clicks some of them mid-job.
const int kFreeRows[] = {1, 2, 18, 19, 20, 24, 25, 30, 31, 33, 34, 35};

// The front pages typed in the window reach the job.
TEST_F(CommandTest, ExecuteWithFrontMatter) {
  std::string md = Path("book.md");
  WriteFileBytes(md, SmallDocument());
  PrepareSettings();
  OpenWindow();
  SetTextSlot(kMarkdownPath, md.c_str());
  // Typed into the control, not the slot: the job harvests the control's text when it starts.
  SetWindowTextA(ControlHandles[kFrontPagesRow], "2");
  Click(kExecuteRow);
  ASSERT_TRUE(WaitForJobEnd());
  // The three pages split as two front-matter pages plus one body page.
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages (front matter 2, body 1).");
  std::string numbered = ReadFileBytes(md);
  // The second front page carries ii, and the body restarts its count at 1 of 1.
  EXPECT_NE(numbered.find("> ii</span></div>"), std::string::npos);
  EXPECT_NE(numbered.find(" 1 / 1"), std::string::npos);
}

TEST_F(CommandTest, ExecuteDeleteAndUndo) {
  std::string md = Path("book.md");
  std::string bak = Path("book.bak");
  std::string original = SmallDocument();
  WriteFileBytes(md, original);
  PrepareSettings();  // Japanese, whatever the user's language
  OpenWindow();
  SetTextSlot(kMarkdownPath, md.c_str());

  // Execute copies the untouched document to book.bak before numbering it.
  Click(kExecuteRow);
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
  EXPECT_EQ(ReadFileBytes(bak), original);
  std::string numbered = ReadFileBytes(md);
  // Three pages but only two number divs, for pages 2 and 3.
  EXPECT_EQ(Count(numbered, "<div style=\"text-align:"), 2u);
  EXPECT_NE(numbered.find(" 2 / 3"), std::string::npos);
  EXPECT_NE(numbered.find(" 3 / 3"), std::string::npos);

  // Delete returns the text to the original byte for byte and moves the numbered version into
  // book.bak, which Undo later brings back.
  Click(kDeleteRow);  // no question asked
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
  EXPECT_EQ(ReadFileBytes(md), original);
  EXPECT_EQ(ReadFileBytes(bak), numbered);

  {
    // A No answer closes the box with no job started, so the result text and the file stay as they
    // were.
    BoxAnswerer no("Undo", IDNO);
    Click(kUndoRow);
    ASSERT_TRUE(no.Join());
    EXPECT_EQ(no.text(), "本当に復元しますか? 現在の.mdの内容が失われます。");
  }
  EXPECT_EQ(JobThread, nullptr);
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
  EXPECT_EQ(ReadFileBytes(md), original);
  {
    // Enter presses the default button, No: it never rewrites the file.
    BoxAnswerer enter("Undo", BoxAnswerer::kEnter);
    Click(kUndoRow);
    ASSERT_TRUE(enter.Join());
    // Lets the window finish handling the click once the box has closed, before the checks below.
    PumpMessages();
  }
  EXPECT_EQ(JobThread, nullptr);
  EXPECT_EQ(ReadFileBytes(md), original);

  {
    // Yes starts a job that puts book.bak's numbered text back into the .md.
    BoxAnswerer yes("Undo", IDYES);
    Click(kUndoRow);
    ASSERT_TRUE(yes.Join());
  }
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Done undo.");
  EXPECT_EQ(ReadFileBytes(md), numbered);
}

// A break spelled in a way no browser takes is named under the result,
// so that "Total 1 pages." never stands without a clue.
TEST_F(CommandTest, LineThatLooksLikeABreakIsNamedAfterTheResult) {
  std::string md = Path("spelled.md");
  WriteFileBytes(md, "# One\r\n\r\n<div style=\"page-break-after: auto\"></div>\r\n\r\n"
                     "<div style=\"page-break-after: always\"></div>\r\n\r\nend\r\n");
  PrepareSettings();
  OpenWindow();
  SetTextSlot(kMarkdownPath, md.c_str());
  Click(kExecuteRow);
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText],
               "Total 2 pages.\r\n1 line looks like a page break but is not one: line 3");
  // A clean document next gives a bare result, so the note from the run before is not carried
  // over.
  WriteFileBytes(md, SmallDocument());
  Click(kExecuteRow);
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
}

// A path that is not a .md file makes the job fail straight away.
TEST_F(CommandTest, JobThatFailsAtOnceLeavesInputsEnabled) {
  OpenWindow();
  SetTextSlot(kResultText, "old result");
  SetTextSlot(kMarkdownPath, Path("notes.txt").c_str());
  Click(kExecuteRow);
  // Click empties the result before the job's error arrives.
  EXPECT_STREQ(TextSlots[kResultText], "");
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Error: No .md file.\r\n");
  // The failure path must also enable every locked row again and clear JobThread.
  for (int row : kLockedRows) EXPECT_TRUE(IsWindowEnabled(ControlHandles[row])) << row;
  EXPECT_EQ(JobThread, nullptr);
}

TEST_F(CommandTest, InputsLockedWhileAJobRuns) {
  int pages = 0;
  std::string md = Path("large.md");
  // LargeDocument writes its page count into pages for the final checks.
  std::string original = LargeDocument(&pages);
  WriteFileBytes(md, original);
  PrepareSettings();  // Japanese, whatever the user's language
  OpenWindow();
  SetTextSlot(kMarkdownPath, md.c_str());
  SetWindowTextA(ControlHandles[kHeaderTextRow], "Book");

  Click(kExecuteRow);
  // Click returns while the job still runs, so JobThread is set here.
  ASSERT_NE(JobThread, nullptr);
  EXPECT_STREQ(TextSlots[kHeaderText], "Book");  // harvested at the start
  for (int row : kLockedRows) EXPECT_FALSE(IsWindowEnabled(ControlHandles[row])) << row;
  for (int row : kFreeRows) EXPECT_TRUE(IsWindowEnabled(ControlHandles[row])) << row;
  // The options stay usable meanwhile.
  Click(kGrayRow);
  Click(kKeepBackupRow);
  Click(kLanguageRow);
  EXPECT_EQ(Settings[kColorChoice], 1);
  EXPECT_TRUE(Checked(kGrayRow));
  EXPECT_FALSE(Checked(kBlackRow));
  EXPECT_EQ(Settings[kKeepExistingBackup], 1);
  EXPECT_TRUE(Checked(kKeepBackupRow));
  EXPECT_EQ(WindowText(ControlHandles[kLanguageRow]), "Japanese");
  // A file dropped meanwhile is not taken: the job reads the paths.
  DropFiles(window_, {Path("other.md"), Path("other.pdf")});
  EXPECT_EQ(std::string(TextSlots[kMarkdownPath]), md);
  EXPECT_STREQ(TextSlots[kPdfPath], "");

  ASSERT_TRUE(WaitForJobEnd());
  for (int row : kLockedRows) EXPECT_TRUE(IsWindowEnabled(ControlHandles[row])) << row;
  EXPECT_EQ(JobThread, nullptr);
  EXPECT_EQ(std::string(TextSlots[kResultText]), "Total " + std::to_string(pages) + " pages.");
  // One number div for every page but the first: 5 pages would give 4 divs.
  EXPECT_EQ(Count(ReadFileBytes(md), "<div style=\"text-align:"), static_cast<size_t>(pages - 1));
}

TEST_F(CommandTest, EditNotificationChangesNothing) {
  OpenWindow();
  SetTextSlot(kResultText, "Total 3 pages.");
  // Empties the update region first, so any repaint the notification asked for would show in
  // GetUpdateRect.
  ValidateRect(window_, nullptr);
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(kHeaderTextRow, EN_CHANGE),
               reinterpret_cast<LPARAM>(ControlHandles[kHeaderTextRow]));
  SetWindowTextA(ControlHandles[kSkipPagesRow], "3");  // a real change notification
  EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
  EXPECT_STREQ(TextSlots[kSkipPages], "");  // only harvested when a job starts
  RECT update;
  EXPECT_FALSE(GetUpdateRect(window_, &update, FALSE));
}

TEST_F(CommandTest, TwoLanguageClicksBringTheCaptionsBack) {
  PrepareSettings();  // Japanese, whatever the user's language
  OpenWindow();
  SetTextSlot(kResultText, "Done undo.");
  // Captions of every control row before the clicks; rows without a control keep empty strings.
  std::string before[kLayoutRowCount];
  for (int row = 0; row < kLayoutRowCount; ++row) {
    if (ControlHandles[row] != nullptr) before[row] = WindowText(ControlHandles[row]);
  }
  Click(kLanguageRow);
  EXPECT_EQ(Settings[kLanguage], 1);
  EXPECT_EQ(WindowText(ControlHandles[kLanguageRow]), "Japanese");
  EXPECT_EQ(WindowText(ControlHandles[kExecuteRow]), "Execute");
  EXPECT_EQ(WindowText(ControlHandles[kCustomColorRow]), "blue");  // data, not a caption
  Click(kLanguageRow);
  EXPECT_EQ(Settings[kLanguage], 0);
  for (int row = 0; row < kLayoutRowCount; ++row) {
    if (ControlHandles[row] != nullptr) {
      EXPECT_EQ(WindowText(ControlHandles[row]), before[row]) << row;
    }
  }
  // Switching language leaves the result text alone.
  EXPECT_STREQ(TextSlots[kResultText], "Done undo.");
}

TEST_F(CommandTest, RadioGroups) {
  struct Case {
    const char* name;
    int setting;
    int32_t start;
    int click;
    int32_t after;
    int markedRows[3];  // rows that must be marked afterwards; 0 ends
    int clearRows[3];   // rows that must not be
  };
  const Case kCases[] = {
      {"gray from black", kColorChoice, 0, kGrayRow, 1, {kGrayRow}, {kBlackRow, kCustomColorRadioRow}},
      {"the marked radio again", kColorChoice, 1, kGrayRow, 1, {kGrayRow}, {kBlackRow}},
      {"custom colour", kColorChoice, 0, kCustomColorRadioRow, 2, {kCustomColorRadioRow}, {kBlackRow}},
      {"format", kFormatChoice, 0, kFormatParenRow, 1, {kFormatParenRow, kBlackRow}, {kFormatFirstRow}},
      {"position", kPositionChoice, 1, kPositionRightRow, 0, {kPositionRightRow}, {kPositionCenterRow}},
      // A value naming row 24, outside the colour group: the format mark stays.
      {"colour 6 from an edited file", kColorChoice, 6, kGrayRow, 1, {kGrayRow, kFormatFirstRow}, {kBlackRow}},
      {"colour far outside the table", kColorChoice, 1000, kBlackRow, 0, {kBlackRow}, {kGrayRow}},
      {"colour -100", kColorChoice, -100, kBlackRow, 0, {kBlackRow}, {kGrayRow}},
      {"colour INT32_MAX", kColorChoice, INT32_MAX, kGrayRow, 1, {kGrayRow}, {kBlackRow}},
      {"position INT32_MIN", kPositionChoice, INT32_MIN, kPositionCenterRow, 1, {kPositionCenterRow}, {kPositionRightRow}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh stores per case, so the seeded start value is the only setting that differs.
    CloseWindow();
    ResetStores();
    Settings[c.setting] = c.start;
    PrepareSettings();
    OpenWindow();
    SetTextSlot(kResultText, "Total 3 pages.");
    // Clicking a radio stores its index in the group and clears the result, even when that radio
    // was already marked or the start value lay far outside the group.
    Click(c.click);
    EXPECT_EQ(Settings[c.setting], c.after);
    for (int row : c.markedRows) {
      if (row != 0) {
        EXPECT_TRUE(Checked(row)) << row;
      }
    }
    for (int row : c.clearRows) {
      if (row != 0) {
        EXPECT_FALSE(Checked(row)) << row;
      }
    }
    EXPECT_STREQ(TextSlots[kResultText], "");
  }
}

// Any nonzero stored value marks the box; the first click stores 0 and the next stores exactly 1,
// not 5.
TEST_F(CommandTest, CheckBoxFromAnEditedFile) {
  Settings[kNumberFirstPage] = 5;
  PrepareSettings();
  OpenWindow();
  EXPECT_TRUE(Checked(kFirstPageRow));
  Click(kFirstPageRow);
  EXPECT_EQ(Settings[kNumberFirstPage], 0);
  EXPECT_FALSE(Checked(kFirstPageRow));
  Click(kFirstPageRow);
  EXPECT_EQ(Settings[kNumberFirstPage], 1);
  EXPECT_TRUE(Checked(kFirstPageRow));
}

TEST_F(CommandTest, ExitAnswers) {
  struct Case {
    int32_t language;
    const char* text;  // UTF-8
    int answer;
    bool ends;
  };
  const Case kCases[] = {
      {0, "本当に終了しますか？", IDNO, false},
      {1, "Really exit?", IDNO, false},
      {1, "Really exit?", IDYES, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answer);
    CloseWindow();
    ResetStores();
    Settings[kLanguage] = c.language;
    PrepareSettings();
    OpenWindow();
    DeleteFileA(SettingsFile().c_str());  // only an exit writes it again
    {
      BoxAnswerer answerer("Exit", c.answer);
      Click(kExitRow);
      ASSERT_TRUE(answerer.Join());
      EXPECT_EQ(answerer.text(), c.text);
    }
    MSG quit;
    // Yes posts WM_QUIT with exit code 0; No leaves the queue without one.
    bool ended = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    EXPECT_EQ(ended, c.ends);
    if (ended) {
      EXPECT_EQ(quit.wParam, 0u);
    }
    // The settings file reappears only when the exit goes ahead.
    EXPECT_EQ(FileExists(SettingsFile()), c.ends);
  }
}

// Finds the open-file dialog owned by the main window, notes its filter
// and file name, and then types a name and presses OK, or cancels.
struct DialogDriver {
  // The main window; only a visible dialog-class window owned by it is taken.
  HWND owner;
  std::string typeName;  // empty: cancel
  bool found = false;
  std::string filterText;
  // Stays -1 when no dialog turns up.
  int filterCount = -1;
  std::string fileName;

  // Polls every 20 ms for up to 500 tries, about 10 seconds; the first matching dialog is read,
  // then cancelled or given the name and OK, and found ends the loop.
  static DWORD WINAPI Run(void* self) {
    DialogDriver* d = static_cast<DialogDriver*>(self);
    for (int i = 0; i < 500 && !d->found; ++i) {
      Sleep(20);
      HWND dialog = nullptr;
      // Walks the top-level dialog-class windows one after another; the loop leaves dialog null if
      // none is owned by owner and visible.
      while ((dialog = FindWindowExA(nullptr, dialog, "#32770", nullptr)) != nullptr) {
        if (GetWindow(dialog, GW_OWNER) == d->owner && IsWindowVisible(dialog)) break;
      }
      if (dialog == nullptr) continue;
      Sleep(200);  // let the dialog fill its controls
      d->found = true;
      HWND filter = GetDlgItem(dialog, 0x470);  // the file type list
      d->filterCount = static_cast<int>(SendMessageA(filter, CB_GETCOUNT, 0, 0));
      d->filterText = WindowText(filter);
      HWND name = GetDlgItem(dialog, 0x47c);  // the file name box
      // Falls back to another control ID when the first is absent from this dialog.
      if (name == nullptr) name = GetDlgItem(dialog, 0x480);
      d->fileName = WindowText(name);
      if (d->typeName.empty()) {
        // Posted rather than sent, so this thread does not wait for the dialog to finish.
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      } else {
        // Set as wide text so names outside the ANSI code page reach the dialog unchanged.
        SetWindowTextW(name, Wide(d->typeName).c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      }
    }
    return 0;
  }
};

// Presses File select (or another row's button) and answers the dialog:
// types the name and presses OK, or cancels when the name is empty.
DialogDriver UseFileDialog(HWND owner, const std::string& typeName, int row = kFileSelectRow) {
  DialogDriver driver;
  driver.owner = owner;
  driver.typeName = typeName;
  // The driver thread must be running before Click, which does not return until the dialog has
  // closed.
  HANDLE thread = CreateThread(nullptr, 0, DialogDriver::Run, &driver, 0, nullptr);
  Click(row);
  // driver lives on this stack, so the thread must end before driver is copied out.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return driver;
}

// Choosing another document forgets the PDF chosen for the one before.
TEST_F(CommandTest, FileDialog) {
  std::string md = Path("chosen.md");
  WriteFileBytes(md, SmallDocument());
  // A 1000-character path: the dialog's name box starts empty, and cancelling keeps the path.
  std::string longPath(1000, 'x');
  const std::string oldPdf = Path("old.pdf");
  struct Case {
    const char* name;
    std::string startPath;
    std::string typeName;
    std::string expectedName;  // what the dialog's name box shows at first
    std::string expectedPath;  // MarkdownPath afterwards
    std::string expectedPdfPath;
  };
  const Case kCases[] = {
      {"cancelled", md, "", "chosen.md", md, oldPdf},
      {"a path too long for the dialog", longPath, "", "", longPath, oldPdf},
      {"a file chosen", "", md, "", md, oldPdf},
      {"another file chosen", Path("old.md"), md, "old.md", md, ""},
      {"the same file chosen again", md, md, "chosen.md", md, oldPdf},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CloseWindow();
    ResetStores();
    OpenWindow();
    SetTextSlot(kMarkdownPath, c.startPath.c_str());
    SetTextSlot(kPdfPath, oldPdf.c_str());
    SetTextSlot(kResultText, "Total 3 pages.");
    DialogDriver driver = UseFileDialog(window_, c.typeName);
    ASSERT_TRUE(driver.found);
    EXPECT_EQ(driver.filterCount, 1);
    EXPECT_EQ(driver.filterText, "*.md");
    EXPECT_EQ(driver.fileName, c.expectedName);
    EXPECT_TRUE(SamePath(TextSlots[kMarkdownPath], c.expectedPath)) << TextSlots[kMarkdownPath];
    // The old PDF survives a cancel or the same file again, and is cleared only when a different
    // document is chosen.
    EXPECT_EQ(std::string(TextSlots[kPdfPath]), c.expectedPdfPath);
    EXPECT_STREQ(TextSlots[kResultText], "");
  }
}

// PDF select starts in the document's folder: a bare name typed there is
// the document's neighbour, whatever the current directory.
TEST_F(CommandTest, PdfDialog) {
  std::string folder = Path("book");
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string md = folder + "\\book.md";
  std::string pdf = folder + "\\Book export.pdf";
  WriteFileBytes(md, SmallDocument());
  WriteFileBytes(pdf, "%PDF-1.4\n");
  struct Case {
    const char* name;
    std::string typeName;
    std::string expectedPath;  // PdfPath afterwards
  };
  const Case kCases[] = {
      {"cancelled", "", Path("old.pdf")},
      {"a name in the document's folder", "Book export.pdf", pdf},
      {"a full path", pdf, pdf},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CloseWindow();
    ResetStores();
    OpenWindow();
    SetTextSlot(kMarkdownPath, md.c_str());
    SetTextSlot(kPdfPath, Path("old.pdf").c_str());
    SetTextSlot(kResultText, "Total 3 pages.");
    DialogDriver driver = UseFileDialog(window_, c.typeName, kPdfSelectRow);
    ASSERT_TRUE(driver.found);
    EXPECT_EQ(driver.filterCount, 1);
    EXPECT_EQ(driver.filterText, "*.pdf");
    // In each case the PDF dialog's name box starts empty.
    EXPECT_EQ(driver.fileName, "");
    EXPECT_TRUE(SamePath(TextSlots[kPdfPath], c.expectedPath)) << TextSlots[kPdfPath];
    EXPECT_TRUE(SamePath(TextSlots[kMarkdownPath], md)) << TextSlots[kMarkdownPath];
    EXPECT_STREQ(TextSlots[kResultText], "");
  }
}

TEST_F(CommandTest, FileWithANameOutsideTheCodePage) {
  // Korean and the emoji are in neither 932 nor 1252; Japanese is not in 1252.
  const char* kNames[] = {"한국어.md", "日本語.md", "😀 notes.md"};
  std::string original = SmallDocument();
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    CloseWindow();
    ResetStores();
    // Without a settings file the window starts blank, so the remembered path after RestartWindow
    // can only come from this case.
    DeleteFileA(SettingsFile().c_str());
    std::string md = Path(name);
    WriteFileBytes(md, original);
    OpenWindow();
    // Chosen through the dialog rather than SetTextSlot, so the name travels the wide-character
    // path.
    DialogDriver driver = UseFileDialog(window_, md);
    ASSERT_TRUE(driver.found);
    EXPECT_TRUE(SamePath(TextSlots[kMarkdownPath], md)) << TextSlots[kMarkdownPath];
    Click(kExecuteRow);
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
    EXPECT_EQ(Count(ReadFileBytes(md), "<div style=\"text-align:"), 2u);

    // The next start remembers the file; Delete takes the numbers out again.
    RestartWindow();
    EXPECT_TRUE(SamePath(TextSlots[kMarkdownPath], md)) << TextSlots[kMarkdownPath];
    Click(kDeleteRow);
    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_STREQ(TextSlots[kResultText], "Total 3 pages.");
    // Delete gives back the original bytes even for these names.
    EXPECT_TRUE(ReadFileBytes(md) == original);
  }
}

TEST_F(CommandTest, HeaderOutsideTheCodePageGoesIntoAUtf8Document) {
  const std::string header = "第1章 — 한국어 😀";
  std::string md = Path("utf8.md");
  WriteFileBytes(md, std::string("# Título\r\ntext\r\n") + kBreak + "\r\n# Zwei\r\nmehr\r\n");
  OpenWindow();
  SetTextSlot(kMarkdownPath, md.c_str());
  SetWindowTextW(ControlHandles[kHeaderTextRow], Wide(header).c_str());
  Click(kExecuteRow);
  ASSERT_TRUE(WaitForJobEnd());
  EXPECT_STREQ(TextSlots[kResultText], "Total 2 pages.");
  // On page 2 of 2 the header is followed by three &nbsp; and the page number.
  EXPECT_NE(ReadFileBytes(md).find(header + "&nbsp;&nbsp;&nbsp; 2 / 2"), std::string::npos);

  // Saved after the UTF-8 mark, since no code page of the two holds it, and
  // in the field again at the next start.
  RestartWindow();
  EXPECT_NE(ReadFileBytes(SettingsFile()).find("\r\n\xEF\xBB\xBF" + header + "\r\n"),
            std::string::npos);
  EXPECT_EQ(std::string(TextSlots[kHeaderText]), header);
  EXPECT_EQ(WindowText(ControlHandles[kHeaderTextRow]), header);
}

}  // namespace
