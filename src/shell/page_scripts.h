#pragma once
// The page interface scripts of the shell and of its plug-ins.

#include <string_view>

namespace sorn::shell::page_scripts {

// Creates window.__SORN__; holds the placeholder for the run's page key.
extern const std::string_view core;
extern const std::string_view dialog;
extern const std::string_view fs;
extern const std::string_view shell;

inline constexpr std::string_view page_key_placeholder = "__SORN_PAGE_KEY__";

}  // namespace sorn::shell::page_scripts
