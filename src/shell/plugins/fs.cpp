/*
 * Implements the fs plug-in's page commands. A request's name picks one of ten handlers. Handlers
 * that take paths resolve them through the file-system scope, then act through std::filesystem or
 * the os file helpers. The dispatcher captures the scope, the open-file table and the calling
 * webview's label. It runs the handler as a spawned task when the application accepts one, and
 * inline otherwise. Each outcome becomes a rejection, raw JSON text or a JSON value on the page's
 * reply.
 */
#include "shell/plugins/fs.h"

#include <array>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "os/file_io.h"
#include "shell/command_args.h"
#include "shell/file_scope.h"
#include "shell/plugins/fs_paths.h"
#include "shell/resource_table.h"

namespace sorn::shell::plugins {
namespace {

namespace fs = std::filesystem;

// What one command needs of the running application.
struct FsContext {
  std::shared_ptr<FileScope> scope;
  // This can be null; open and write then fail with no_resource_table.
  std::shared_ptr<ResourceTable> resources;
  // open stores its files under this label, and write fetches them under it.
  std::string webview_label;
};

// A command's outcome: a value, a value already written as JSON text, or an
// error text.
struct Answer {
  nlohmann::json value;
  // When this is not empty, it is sent instead of value; read_file uses it to hand over bytes
  // already serialised.
  std::string json_text;
};
using Outcome = Result<Answer>;

const char* const no_resource_table = "the application keeps no open files";

Outcome value(nlohmann::json v) { return Answer{std::move(v), {}}; }

// Gives error texts such as "failed to copy `a.txt`: not a regular file", quoting the page's own
// path text.
std::string failed(std::string_view what, std::string_view path, const std::string& why) {
  return "failed to " + std::string(what) + " `" + std::string(path) + "`: " + why;
}
std::string failed(std::string_view what, std::string_view path, const std::error_code& error) {
  return failed(what, path, error.message());
}

// Reads a path argument and checks it against the scope.
struct PathArgument {
  std::string text;
  fs::path entry;
};
// Keeps the page's text for messages and the scope-resolved entry for file operations; a missing
// string or a path outside the scope fails here.
Result<PathArgument> scoped_path(const FsContext& context, const nlohmann::json& args,
                                 const char* key, std::string_view command) {
  auto text = required_string(args, key, command);
  if (!text) return make_error(text.error());
  auto entry = entry_in_scope(context.scope.get(), *text);
  if (!entry) return make_error(entry.error());
  return PathArgument{std::move(*text), std::move(*entry)};
}

const nlohmann::json& options_of(const nlohmann::json& args) {
  static const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json* options = argument(args, "options");
  // A missing or non-object options value becomes empty, so every option takes its default.
  return options && options->is_object() ? *options : none;
}

Outcome copy_file(const FsContext& context, const nlohmann::json& args) {
  auto from = scoped_path(context, args, "fromPath", "copy_file");
  if (!from) return make_error(from.error());
  auto to = scoped_path(context, args, "toPath", "copy_file");
  if (!to) return make_error(to.error());
  fs::path source = content_of(from->entry);
  std::error_code error;
  // The source's status is read without following a link, so only a regular file is copied; an
  // existing destination is overwritten.
  if (!fs::is_regular_file(fs::symlink_status(source, error))) {
    return make_error(failed("copy", from->text, "not a regular file"));
  }
  fs::copy_file(source, to->entry, fs::copy_options::overwrite_existing, error);
  if (error) return make_error(failed("copy", from->text, error));
  return value(nullptr);
}

Outcome exists(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "exists");
  if (!path) return make_error(path.error());
  std::error_code error;
  // symlink_status does not follow a link, so a dangling link still counts as existing; a status
  // error answers false.
  return value(fs::exists(fs::symlink_status(path->entry, error)));
}

Outcome mkdir(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "mkdir");
  if (!path) return make_error(path.error());
  auto recursive = optional_bool(options_of(args), "recursive", "mkdir", false);
  if (!recursive) return make_error(recursive.error());
  std::error_code error;
  if (*recursive) {
    // Every folder it would create must lie in the scope, not only the last.
    for (fs::path folder = path->entry.parent_path();
         folder.has_relative_path() && !fs::exists(fs::symlink_status(folder, error));
         folder = folder.parent_path()) {
      if (!context.scope->allows(folder)) return make_error(outside_scope(folder.string()));
    }
    fs::create_directories(path->entry, error);
  } else if (!fs::create_directory(path->entry, error) && !error) {
    return make_error(failed("create the folder", path->text, "it already exists"));
  }
  if (error) return make_error(failed("create the folder", path->text, error));
  return value(nullptr);
}

Outcome open(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "open");
  if (!path) return make_error(path.error());
  const nlohmann::json& options = options_of(args);
  os::OpenOptions open_options;
  std::array<std::pair<const char*, bool*>, 5> flags{{{"read", &open_options.read},
                                                      {"write", &open_options.write},
                                                      {"append", &open_options.append},
                                                      {"truncate", &open_options.truncate},
                                                      {"create", &open_options.create}}};
  for (auto [key, flag] : flags) {
    auto given = optional_bool(options, key, "open", false);
    if (!given) return make_error(given.error());
    *flag = *given;
  }
  // With neither write nor append asked for, the file is opened for reading, so empty options mean
  // read-only.
  if (!open_options.write && !open_options.append) open_options.read = true;
  if (!context.resources) return make_error(no_resource_table);
  auto file = os::OpenFile::open(content_of(path->entry), open_options);
  if (!file) return make_error(failed("open", path->text, file.error()));
  // The open file is shared into the table under the caller's label, and the page gets back the id
  // it later passes to write.
  auto id = context.resources->add(context.webview_label,
                                   std::make_shared<os::OpenFile>(std::move(*file)));
  if (!id) return make_error(id.error());
  return value(*id);
}

Outcome read_dir(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "read_dir");
  if (!path) return make_error(path.error());
  std::error_code error;
  fs::directory_iterator it(content_of(path->entry), error);
  if (error) return make_error(failed("read the folder", path->text, error));
  nlohmann::json entries = nlohmann::json::array();
  for (; it != fs::directory_iterator(); it.increment(error)) {
    // Once max_dir_entries entries are gathered and another remains, the command fails instead of
    // answering a truncated list.
    if (entries.size() == max_dir_entries) {
      return make_error(failed("read the folder", path->text,
                               "more than " + std::to_string(max_dir_entries) + " entries"));
    }
    // Type errors for one entry are ignored and read as false; only iteration errors fail the
    // command.
    std::error_code ignored;
    entries.push_back({{"name", it->path().filename().string()},
                       {"isDirectory", it->is_directory(ignored)},
                       {"isFile", it->is_regular_file(ignored)},
                       {"isSymlink", it->is_symlink(ignored)}});
  }
  if (error) return make_error(failed("read the folder", path->text, error));
  return value(std::move(entries));
}

Outcome read_file(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "read_file");
  if (!path) return make_error(path.error());
  // Reading is capped at max_read_bytes, and the bytes go back as prebuilt JSON text rather than
  // as a value tree.
  auto bytes = os::read_regular_file(content_of(path->entry), max_read_bytes);
  if (!bytes) return make_error(failed("read", path->text, bytes.error()));
  return Answer{nullptr, bytes_json_text(*bytes)};
}

Outcome remove(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "remove");
  if (!path) return make_error(path.error());
  auto recursive = optional_bool(options_of(args), "recursive", "remove", false);
  if (!recursive) return make_error(recursive.error());
  std::error_code error;
  // Links inside are removed as links, never followed.
  bool removed = *recursive ? fs::remove_all(path->entry, error) > 0 : fs::remove(path->entry, error);
  if (error) return make_error(failed("remove", path->text, error));
  if (!removed) return make_error(failed("remove", path->text, "no such file or folder"));
  return value(nullptr);
}

Outcome rename(const FsContext& context, const nlohmann::json& args) {
  auto from = scoped_path(context, args, "oldPath", "rename");
  if (!from) return make_error(from.error());
  auto to = scoped_path(context, args, "newPath", "rename");
  if (!to) return make_error(to.error());
  std::error_code error;
  // Both paths are checked against the scope, but the error names only the old path.
  fs::rename(from->entry, to->entry, error);
  if (error) return make_error(failed("rename", from->text, error));
  return value(nullptr);
}

Outcome write(const FsContext& context, const nlohmann::json& args) {
  const nlohmann::json* rid = argument(args, "rid");
  // The id must be an unsigned JSON number that fits ResourceTable::Id, so negative, fractional or
  // oversized values are refused before the narrowing get.
  if (!rid || !rid->is_number_unsigned() ||
      rid->get<std::uint64_t>() > std::numeric_limits<ResourceTable::Id>::max()) {
    return make_error(invalid_args("rid", "write", "expected a resource id"));
  }
  auto bytes = required_bytes(args, "data", "write");
  if (!bytes) return make_error(bytes.error());
  if (!context.resources) return make_error(no_resource_table);
  auto file = context.resources->get<os::OpenFile>(context.webview_label,
                                                   rid->get<ResourceTable::Id>());
  // A failed look-up under the caller's label is reported with the id as the page sent it.
  if (!file) return make_error("no open file has the resource id " + rid->dump());
  auto written = file->write(*bytes);
  if (!written) return make_error("failed to write to the file: " + written.error());
  return value(*written);
}

Outcome write_file(const FsContext& context, const nlohmann::json& args) {
  auto path = scoped_path(context, args, "path", "write_file");
  if (!path) return make_error(path.error());
  auto bytes = required_bytes(args, "data", "write_file");
  if (!bytes) return make_error(bytes.error());
  const nlohmann::json& options = options_of(args);
  auto append = optional_bool(options, "append", "write_file", false);
  if (!append) return make_error(append.error());
  // create defaults to true here, unlike open, so writing to a new path makes the file.
  auto create = optional_bool(options, "create", "write_file", true);
  if (!create) return make_error(create.error());
  auto written = os::write_regular_file(content_of(path->entry), *bytes,
                                        os::WriteOptions{.append = *append, .create = *create});
  if (!written) return make_error(failed("write", path->text, written.error()));
  return value(nullptr);
}

using Command = Outcome (*)(const FsContext&, const nlohmann::json&);

Command command_named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Command>, 10> commands{{
      {"copy_file", copy_file}, {"exists", exists}, {"mkdir", mkdir}, {"open", open},
      {"read_dir", read_dir}, {"read_file", read_file}, {"remove", remove}, {"rename", rename},
      {"write", write}, {"write_file", write_file}}};
  for (auto [command_name, command] : commands) {
    if (command_name == name) return command;
  }
  return nullptr;
}

bool fs_commands(CommandRequest request) {
  std::string_view name = request.name;
  // "plugin:fs|read_file" yields "read_file". With no '|', npos + 1 wraps to 0 and the whole name
  // is looked up.
  Command command = command_named(name.substr(name.find('|') + 1));
  // Unknown commands go back to the shell, which refuses them.
  if (!command) return false;
  // Requests that come from no window, or from a window without an application handle, are
  // rejected rather than passed on.
  auto app = request.window ? request.window->app_handle() : std::nullopt;
  if (!app) {
    request.reply.reject(not_a_webview_window(name));
    return true;
  }
  // The states are taken here, on the calling thread, so the task itself never queries the
  // application.
  FsContext context{app->try_state<FileScope>(), app->try_state<ResourceTable>(),
                    request.caller.webview_label};
  // Files may be slow or large: the main loop does not wait for them.
  auto run = [command, context = std::move(context), args = std::move(request.args),
              reply = request.reply] {
    auto outcome = command(context, args);
    if (!outcome) {
      reply.reject(outcome.error());
    } else if (!outcome->json_text.empty()) {
      reply.resolve_json_text(outcome->json_text);
    } else {
      reply.resolve(outcome->value);
    }
  };
  // When spawn_task does not take the task, it runs here synchronously, so the reply is still
  // answered.
  if (!app->spawn_task(run)) run();
  return true;
}

}  // namespace

// build rejects reserved names; "fs" is not one, but its Result is still passed through.
Result<Plugin> fs_init() { return PluginBuilder("fs").commands(fs_commands).build(); }

}  // namespace sorn::shell::plugins
