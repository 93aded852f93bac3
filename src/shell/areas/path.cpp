/*
 * Answers the path commands by checking their arguments and passing them to posix_path's text
 * operations, each answered on the calling thread. resolve_directory also maps a fixed table of
 * directory names to user folders found through the given lookup. The same table feeds
 * directory_named and directory_names, so a new name needs only a new entry and a larger array
 * size.
 */
#include "shell/areas/path.h"

#include <array>
#include <utility>

#include "shell/areas/arguments.h"
#include "shell/areas/posix_path.h"

namespace sorn::shell::areas {
namespace {

using os::UserFolder;

// The "app_" names reuse the config, data and cache folders with below_identifier set, so
// "app_config" becomes the config folder followed by the identifier. The 17 must equal the number
// of entries.
constexpr std::array<std::pair<std::string_view, DirectoryName>, 17> directories = {{
    {"home", {UserFolder::Home, false}},
    {"config", {UserFolder::Config, false}},
    {"data", {UserFolder::Data, false}},
    {"cache", {UserFolder::Cache, false}},
    {"runtime", {UserFolder::Runtime, false}},
    {"temp", {UserFolder::Temp, false}},
    {"desktop", {UserFolder::Desktop, false}},
    {"documents", {UserFolder::Documents, false}},
    {"downloads", {UserFolder::Downloads, false}},
    {"music", {UserFolder::Music, false}},
    {"pictures", {UserFolder::Pictures, false}},
    {"public", {UserFolder::Public, false}},
    {"templates", {UserFolder::Templates, false}},
    {"videos", {UserFolder::Videos, false}},
    {"app_config", {UserFolder::Config, true}},
    {"app_data", {UserFolder::Data, true}},
    {"app_cache", {UserFolder::Cache, true}},
}};

// A path argument; an empty text names nothing and is refused.
Result<std::string> path_argument(const Arguments& args, std::string_view command) {
  // A missing or non-text path keeps the error from text(); only an empty string gets this one.
  auto path = args.text("path");
  if (path && path->empty()) return make_error(argument_error("path", command, "a non-empty string"));
  return path;
}

Result<std::vector<std::string>> paths_argument(const Arguments& args, std::string_view command) {
  // As with path_argument, only an empty array is refused here; other argument errors pass through
  // unchanged.
  auto paths = args.texts("paths");
  if (paths && paths->empty()) {
    return make_error(argument_error("paths", command, "a non-empty array of strings"));
  }
  return paths;
}

struct PathCommands {
  std::string identifier;
  UserFolderLookup lookup;

  Result<nlohmann::json> run(std::string_view command, const Arguments& args) const {
    // These commands are matched before path_argument, because join, resolve and resolve_directory
    // do not require a `path` argument.
    if (command == "join" || command == "resolve") {
      auto paths = paths_argument(args, command);
      if (!paths) return make_error(paths.error());
      if (command == "join") return nlohmann::json(posix_path::join(*paths));
      auto resolved = posix_path::resolve(*paths);
      if (!resolved) return make_error(resolved.error());
      return nlohmann::json(*resolved);
    }
    if (command == "resolve_directory") return resolve_directory(args);
    auto path = path_argument(args, command);
    if (!path) return make_error(path.error());
    if (command == "basename") {
      auto ext = args.optional_text("ext");
      if (!ext) return make_error(ext.error());
      // A missing ext becomes an empty suffix, which basename ignores.
      return nlohmann::json(posix_path::basename(*path, ext->value_or("")));
    }
    if (command == "dirname") return nlohmann::json(posix_path::dirname(*path));
    if (command == "extname") return nlohmann::json(posix_path::extname(*path));
    if (command == "is_absolute") return nlohmann::json(posix_path::is_absolute(*path));
    // is_path_command lets only one name reach this point, "normalize".
    return nlohmann::json(posix_path::normalize(*path));
  }

  // With the lookup answering "/d" for the data folder, directory "app_data" and path "x/../y"
  // give the parts {"/d", identifier, "x/../y"}, which join normalises to "/d/<identifier>/y".
  Result<nlohmann::json> resolve_directory(const Arguments& args) const {
    auto name = args.text("directory");
    if (!name) return make_error(name.error());
    auto directory = directory_named(*name);
    if (!directory) {
      return make_error("unknown directory `" + *name + "`: expected one of " + directory_names());
    }
    auto below = args.optional_text("path");
    if (!below) return make_error(below.error());
    auto folder = lookup(directory->folder);
    // A lookup failure, for instance a folder the system does not define, is answered with the
    // lookup's own error.
    if (!folder) return make_error(folder.error());
    std::vector<std::string> parts{folder->string()};
    if (directory->below_identifier) parts.push_back(identifier);
    // An empty path text is pushed as a part, but join skips empty parts.
    if (*below) parts.push_back(**below);
    return nlohmann::json(posix_path::join(parts));
  }
};

// Must list every name run handles; path_area answers false for any other name without replying.
bool is_path_command(std::string_view command) {
  for (auto known : {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                     "resolve", "resolve_directory"}) {
    if (command == known) return true;
  }
  return false;
}

}  // namespace

std::optional<DirectoryName> directory_named(std::string_view name) {
  for (const auto& [known, directory] : directories) {
    if (known == name) return directory;
  }
  return std::nullopt;
}

std::string directory_names() {
  std::string names;
  for (const auto& entry : directories) {
    if (!names.empty()) names += ", ";
    names += entry.first;
  }
  return names;
}

Plugin path_area(std::string identifier, UserFolderLookup lookup) {
  Plugin plugin;
  plugin.name = "path";
  plugin.commands = [commands = PathCommands{std::move(identifier), std::move(lookup)}](
                        CommandRequest request) {
    std::string_view command = command_of(request.name);
    if (!is_path_command(command)) return false;
    answer(request.reply, commands.run(command, Arguments(request)));
    return true;
  };
  return plugin;
}

}  // namespace sorn::shell::areas
