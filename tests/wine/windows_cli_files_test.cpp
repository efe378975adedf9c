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

// The tool as a pipeline's later stage: its standard input a pipe whose
// writing end the test holds, its output in out.txt and err.txt of the
// folder, its temporary files in the folder's "tmp".
struct PipedTool {
  HANDLE process;
  HANDLE input;
};

HANDLE InheritedOutput(const std::wstring& path) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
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

PipedTool StartPiped(const std::string& folder, const std::vector<std::string>& arguments) {
  PipedTool run = {nullptr, nullptr};
  const char* tool = getenv("FOLIOSTAMP_CLI");
  if (tool == nullptr) return run;
  std::wstring program = Wide(tool);
  for (wchar_t& c : program) {
    if (c == L'/') c = L'\\';
  }
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& argument : arguments) line += L" " + Wide(argument);
  const std::wstring wideFolder = Wide(folder);
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE reader = nullptr;
  if (!CreatePipe(&reader, &run.input, &inherit, 0)) return run;
  SetHandleInformation(run.input, HANDLE_FLAG_INHERIT, 0);
  HANDLE out = InheritedOutput(wideFolder + L"\\out.txt");
  HANDLE err = InheritedOutput(wideFolder + L"\\err.txt");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = reader;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  std::vector<wchar_t> mutableLine(line.begin(), line.end());
  mutableLine.push_back(L'\0');
  {
    ChildEnvironment tmp(L"TMP", wideFolder + L"\\tmp");
    ChildEnvironment temp(L"TEMP", wideFolder + L"\\tmp");
    if (CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                       wideFolder.c_str(), &startup, &process)) {
      CloseHandle(process.hThread);
      run.process = process.hProcess;
    }
  }
  CloseHandle(reader);
  CloseHandle(out);
  CloseHandle(err);
  return run;
}

// The exit code, once the tool has ended.
DWORD Finish(PipedTool* run) {
  if (run->input != nullptr) CloseHandle(run->input);
  run->input = nullptr;
  DWORD code = STILL_ACTIVE;
  if (run->process == nullptr) return code;
  WaitForSingleObject(run->process, 60000);
  GetExitCodeProcess(run->process, &code);
  CloseHandle(run->process);
  run->process = nullptr;
  return code;
}

bool Send(const PipedTool& run, const std::string& text) {
  DWORD written = 0;
  return WriteFile(run.input, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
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
    DWORD exitCode;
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
    PipedTool run = StartPiped(folder.root(), c.arguments);
    ASSERT_NE(run.process, nullptr) << label;
    EXPECT_TRUE(Send(run, c.input)) << label;
    EXPECT_EQ(Finish(&run), c.exitCode) << label;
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
    PipedTool run = StartPiped(folder.root(), arguments);
    ASSERT_NE(run.process, nullptr) << arguments[0];
    EXPECT_TRUE(Send(run, "# Part\n")) << arguments[0];
    // The copy is there while the tool waits for the rest.
    bool copying = false;
    for (int waited = 0; waited < 10000 && !(copying = !FilesIn(tmp).empty()); waited += 20) Sleep(20);
    EXPECT_TRUE(copying) << arguments[0] << " made no copy of standard input";
    TerminateProcess(run.process, 137);
    Finish(&run);
    EXPECT_TRUE(BecomesEmpty(tmp)) << arguments[0] << " left " << (FilesIn(tmp).empty() ? "" : FilesIn(tmp)[0]);
  }
}

}  // namespace
