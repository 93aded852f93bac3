#pragma once
// The page interface scripts of the shell and of its plug-ins.

#include <string_view>

namespace sorn::shell::page_scripts {

// Creates window.__SORN__; holds the placeholders for the run's page key and
// for the origins whose pages may have it.
extern const std::string_view core;
extern const std::string_view dialog;
extern const std::string_view fs;
extern const std::string_view shell;

inline constexpr std::string_view page_key_placeholder = "__SORN_PAGE_KEY__";
// Replaced by a JSON array of origins ("app:" for the app pages).
inline constexpr std::string_view page_origins_placeholder = R"(["__SORN_PAGE_ORIGINS__"])";

}  // namespace sorn::shell::page_scripts
