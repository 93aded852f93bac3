#pragma once
// Which system errors of a failed start mean that something is missing.

#include <windows.h>

#include <algorithm>
#include <array>

namespace sorn::os::win {

// The program, or a folder, drive or network place on its way, is not there.
inline constexpr std::array<DWORD, 5> not_found_errors{ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                                       ERROR_INVALID_DRIVE, ERROR_BAD_NETPATH,
                                                       ERROR_BAD_NET_NAME};

inline bool is_not_found(DWORD error) {
  return std::find(not_found_errors.begin(), not_found_errors.end(), error) !=
         not_found_errors.end();
}

}  // namespace sorn::os::win
