#include "os/windows/win_command_line.h"

#include <windows.h>

#include <algorithm>

namespace sorn::os::win {
namespace {

// The name of an entry: up to the first "=" after the first character, so
// that the drive entries ("=C:=C:\work") keep their leading "=".
std::wstring_view entry_name(std::wstring_view entry) {
  std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals);
}

// Windows compares variable names ordinally without regard to case.
int compare_names(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) -
         CSTR_EQUAL;
}

}  // namespace

std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each stands for two.
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
  // The program name is read up to its closing quote, without escapes; a
  // Windows file name holds no quote.
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& argument : args) line += L" " + quote_argument(argument);
  return line;
}

std::wstring environment_block(std::vector<std::wstring> base,
                               const std::vector<std::pair<std::wstring, std::wstring>>& additions) {
  for (const auto& [name, value] : additions) {
    std::erase_if(base, [&](const std::wstring& entry) {
      return compare_names(entry_name(entry), name) == 0;
    });
    base.push_back(name + L"=" + value);
  }
  std::stable_sort(base.begin(), base.end(), [](const std::wstring& a, const std::wstring& b) {
    return compare_names(entry_name(a), entry_name(b)) < 0;
  });
  std::wstring block;
  for (const std::wstring& entry : base) {
    block += entry;
    block.push_back(L'\0');
  }
  // An empty block still needs its two NULs.
  if (base.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

std::vector<std::wstring> split_environment_block(const wchar_t* block) {
  std::vector<std::wstring> entries;
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    entries.emplace_back(entry);
    entry += entries.back().size() + 1;
  }
  return entries;
}

}  // namespace sorn::os::win
