// A stand-in backend for the Windows tests. What it does comes from the
// environment variable SORN_TEST_BACKEND, a list of steps separated by ";",
// run in this order:
//   record=<file>     write what it was given into <file> (one "name=value"
//                     per line: cwd, the KAVO_ variables, mark, then one
//                     "arg=" line per argument)
//   version_exit=<n>  when the first argument is "--version": leave
//                     <record file>.probed and exit with n at once
//   ready=<text>      write <text> into the ready file (KAVO_READY_FILE or
//                     the argument after "--ready-file"), whole at once
//   ready_folder=1    make a folder at the ready file's place instead
//   after=<ms>        wait before writing the ready file
//   output=<n>        write n bytes to standard output and standard error
//   exit=<n>          exit with n; without it the program runs for 30 s
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string variable(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  return length == 0 ? std::string() : narrow(std::wstring(buffer, length));
}

std::map<std::string, std::string> steps() {
  std::map<std::string, std::string> out;
  std::string text = variable(L"SORN_TEST_BACKEND");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string step = text.substr(start, end - start);
    std::size_t equals = step.find('=');
    if (equals != std::string::npos) out[step.substr(0, equals)] = step.substr(equals + 1);
    start = end + 1;
  }
  return out;
}

// The arguments as the program was given them, read the way Windows
// programs read their command line.
std::vector<std::string> arguments() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(narrow(args[i]));
  LocalFree(args);
  return out;
}

void write_whole(const std::string& path, const std::string& text) {
  std::wstring target = widen(path);
  std::wstring part = target + L".part";
  {
    std::ofstream out(part.c_str(), std::ios::binary);
    out << text;
  }
  MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main() {
  auto given = steps();
  auto args = arguments();

  if (given.count("record")) {
    wchar_t cwd[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, cwd);
    std::string record = "cwd=" + narrow(std::wstring(cwd, length)) + "\n";
    record += "port=" + variable(L"KAVO_PORT") + "\n";
    record += "no_browser=" + variable(L"KAVO_NO_BROWSER") + "\n";
    record += "ready=" + variable(L"KAVO_READY_FILE") + "\n";
    record += "mark=" + variable(L"SORN_TEST_MARK") + "\n";
    for (const std::string& arg : args) record += "arg=" + arg + "\n";
    if (!args.empty() && args[0] == "--version") {
      write_whole(given["record"] + ".probed", record);
    } else {
      write_whole(given["record"], record);
    }
  }
  if (!args.empty() && args[0] == "--version") return std::atoi(given["version_exit"].c_str());

  if (given.count("ready") || given.count("ready_folder")) {
    std::string ready_file = variable(L"KAVO_READY_FILE");
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "--ready-file") ready_file = args[i + 1];
    }
    if (given.count("after")) Sleep(static_cast<DWORD>(std::atoi(given["after"].c_str())));
    if (given.count("ready_folder")) {
      CreateDirectoryW(widen(ready_file).c_str(), nullptr);
    } else {
      write_whole(ready_file, given["ready"]);
    }
  }
  if (given.count("output")) {
    std::string bytes(static_cast<std::size_t>(std::atoi(given["output"].c_str())), 'x');
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  if (given.count("exit")) return std::atoi(given["exit"].c_str());
  Sleep(30000);
  return 0;
}
