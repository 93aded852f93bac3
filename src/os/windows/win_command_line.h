#pragma once
// The pieces of a CreateProcessW call that are plain text work: the command
// line and the environment block.

#include <string>
#include <utility>
#include <vector>

namespace sorn::os::win {

// One argument quoted so that a program's CommandLineToArgvW (or its C
// runtime) reads it back unchanged: in double quotes when it is empty or
// holds a blank, a tab or a quote; inside the quotes, backslashes are doubled
// before a quote and before the closing quote, and a quote is escaped.
std::wstring quote_argument(const std::wstring& argument);

// The program (always in quotes) and its arguments as one command line.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args);

// An environment block: `base` ("NAME=value" entries, as
// GetEnvironmentStringsW gives them) with `additions` set in order, each
// replacing an entry of the same name in any letter case; sorted by name
// without regard to case, as Windows expects; every entry ended by a NUL and
// the block by one more.
std::wstring environment_block(std::vector<std::wstring> base,
                               const std::vector<std::pair<std::wstring, std::wstring>>& additions);

// The entries of a block as GetEnvironmentStringsW answers it.
std::vector<std::wstring> split_environment_block(const wchar_t* block);

}  // namespace sorn::os::win
