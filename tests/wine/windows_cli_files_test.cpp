// The tool's files on Windows, through the real foliostamp-cli.exe: the copy
// of standard input that check - and verify - read by its path.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/wide_text_win.h"
#include "number_lines.h"
#include "test_files.h"
#include "tool_runner.h"
#include "tool_runner_win.h"

namespace {

namespace fs = std::filesystem;

const std::string kBreak = "<div style=\"page-break-after:always\"></div>";

std::wstring Wide(const std::string& text) {
  static wchar_t buffer[kWidePathSize];
  return Utf8ToWide(text.c_str(), buffer, kWidePathSize) ? buffer : L"";
}

std::string WithoutCr(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  return plain;
}

// Sets an environment variable for the children started while it lives.
class ChildEnvironment {
 public:
  ChildEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[kWidePathSize];
    DWORD length = GetEnvironmentVariableW(name, old, kWidePathSize);
    had_ = length > 0 && length < kWidePathSize;
    if (had_) old_ = old;
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ChildEnvironment() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  bool had_;
  std::wstring old_;
};

// The tool as a pipeline's later stage: its standard input a pipe whose
// writing end the test holds, its output in out.txt and err.txt of the
// folder, its temporary files in the folder's "tmp".
struct PipedTool {
  RunningTool run;
  HANDLE input;
};

PipedTool StartPiped(const std::string& folder, const std::vector<std::string>& arguments) {
  PipedTool piped = {{0}, nullptr};
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader = nullptr;
  if (!CreatePipe(&reader, &piped.input, &inherit, 0)) return piped;
  SetHandleInformation(piped.input, HANDLE_FLAG_INHERIT, 0);
  ChildEnvironment tmp(L"TMP", Wide(folder + "/tmp"));
  ChildEnvironment temp(L"TEMP", Wide(folder + "/tmp"));
  HANDLE process = LaunchTool(getenv("FOLIOSTAMP_CLI"), folder, arguments, "", reader);
  piped.run.process = reinterpret_cast<long long>(process);
  CloseHandle(reader);
  return piped;
}

// Closes the pipe, as a writer that is done does.
void EndInput(PipedTool* piped) {
  if (piped->input != nullptr) CloseHandle(piped->input);
  piped->input = nullptr;
}

bool Send(const PipedTool& piped, const std::string& text) {
  DWORD written = 0;
  return WriteFile(piped.input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(folder), error)) {
    names.push_back(entry.path().filename().u8string());
  }
  return names;
}

// Waits a while for what the system does once a process has ended.
bool BecomesEmpty(const std::string& folder) {
  for (int waited = 0; waited < 5000; waited += 50) {
    if (FilesIn(folder).empty()) return true;
    Sleep(50);
  }
  return false;
}

class WindowsCliFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (getenv("FOLIOSTAMP_CLI") == nullptr) GTEST_SKIP() << "FOLIOSTAMP_CLI is not set";
    tmp = folder.Path("tmp");
    ASSERT_TRUE(CreateDirectoryW(Wide(tmp).c_str(), nullptr));
  }
  TempFolder folder;
  std::string tmp;
};

// check - and verify - read standard input from its copy, by its path,
// several times and through every kind of reading open; once they are done
// the copy is gone.
TEST_F(WindowsCliFilesTest, StandardInputIsReadFromACopyThatGoesWithTheRun) {
  const std::string stale = "# T\n" + kBreak + "\n\nx\n";
  const std::string current = "# T\n" + kBreak + "\n\n" + ExpectedNumberLine(2, 2) + "\n\nx\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"check", "--no-settings", "-"}, current, 0, "", ""},
      {{"check", "--no-settings", "-"}, stale, 1,
       "standard input: page numbers are out of date (Total 2 pages.)\n", ""},
      {{"check", "--no-settings", "-"}, "", 0, "", ""},
      // The Markdown is read whole before the PDF is looked for.
      {{"verify", "-", "missing.pdf"}, current, 1, "", "Error: The PDF file does not exist: missing.pdf\n"},
  };
  for (const Case& c : cases) {
    const std::string label = c.arguments[0] + " of " + std::to_string(c.input.size()) + " bytes";
    PipedTool piped = StartPiped(folder.root(), c.arguments);
    ASSERT_NE(piped.run.process, 0) << label;
    EXPECT_TRUE(Send(piped, c.input)) << label;
    EndInput(&piped);
    EXPECT_EQ(WaitForTool(&piped.run), c.exitCode) << label;
    EXPECT_EQ(WithoutCr(ReadFileBytes(folder.Path("out.txt"))), c.out) << label;
    EXPECT_EQ(WithoutCr(ReadFileBytes(folder.Path("err.txt"))), c.err) << label;
    EXPECT_TRUE(BecomesEmpty(tmp)) << label << " left " << (FilesIn(tmp).empty() ? "" : FilesIn(tmp)[0]);
  }
}

// A run killed while it still copies standard input (the writer has more to
// send) leaves no copy in the folder for temporary files.
TEST_F(WindowsCliFilesTest, AKilledRunLeavesNoCopyBehind) {
  const std::vector<std::vector<std::string>> runs = {{"check", "--no-settings", "-"}, {"verify", "-", "a.pdf"}};
  for (const std::vector<std::string>& arguments : runs) {
    PipedTool piped = StartPiped(folder.root(), arguments);
    ASSERT_NE(piped.run.process, 0) << arguments[0];
    EXPECT_TRUE(Send(piped, "# Part\n")) << arguments[0];
    // The copy is there while the tool waits for the rest.
    bool copying = false;
    for (int waited = 0; waited < 10000 && !(copying = !FilesIn(tmp).empty()); waited += 20) Sleep(20);
    EXPECT_TRUE(copying) << arguments[0] << " made no copy of standard input";
    KillTool(&piped.run);
    EndInput(&piped);
    EXPECT_TRUE(BecomesEmpty(tmp)) << arguments[0] << " left " << (FilesIn(tmp).empty() ? "" : FilesIn(tmp)[0]);
  }
}

}  // namespace
