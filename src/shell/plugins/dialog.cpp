/*
 * Decodes a page's open and save commands into a file-dialog request and shows the system dialog
 * through the application core. When the dialog answers, what was picked is added to the
 * file-system scope before the page's reply is resolved. Page arguments are checked strictly: one
 * wrong type rejects the whole command. The program's own builder also calls show_file_dialog, but
 * it leaves the scope alone and hands on only the first picked path.
 */
#include "shell/plugins/dialog.h"

#include <memory>

#include "shell/command_args.h"
#include "shell/file_scope.h"

namespace sorn::shell::plugins {
namespace {

namespace fs = std::filesystem;
using Picked = std::optional<std::vector<fs::path>>;

// The first of the picked paths, for dialogs that pick one.
std::function<void(Picked)> first_of(std::function<void(std::optional<fs::path>)> picked) {
  // A cancel (no value) and an empty pick both reach the callback as nothing; otherwise only the
  // first path is passed on.
  return [picked = std::move(picked)](Picked paths) {
    if (paths && !paths->empty()) {
      picked(paths->front());
    } else {
      picked(std::nullopt);
    }
  };
}

Result<std::vector<FileFilter>> decode_filters(const nlohmann::json& options,
                                               std::string_view command) {
  std::vector<FileFilter> filters;
  const nlohmann::json* value = argument(options, "filters");
  // An absent or null filters option means no filters, not an error.
  if (!value || value->is_null()) return filters;
  const char* const want = "expected a list of {name, extensions} objects";
  if (!value->is_array()) return make_error(invalid_args("filters", command, want));
  for (const auto& element : *value) {
    const nlohmann::json* name = argument(element, "name");
    const nlohmann::json* extensions = argument(element, "extensions");
    if (!name || !name->is_string() || !extensions || !extensions->is_array()) {
      return make_error(invalid_args("filters", command, want));
    }
    // An element such as {"name": "Images", "extensions": ["png", "jpg"]} becomes one filter; any
    // non-string extension rejects the whole list.
    FileFilter filter{name->get<std::string>(), {}};
    for (const auto& extension : *extensions) {
      if (!extension.is_string()) return make_error(invalid_args("filters", command, want));
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<FileDialogRequest> decode_request(const nlohmann::json& args, std::string_view command) {
  const nlohmann::json* options = argument(args, "options");
  static const nlohmann::json no_options = nlohmann::json::object();
  // A missing or null options value is treated as an empty object, so every option takes its
  // default.
  if (!options || options->is_null()) options = &no_options;
  if (!options->is_object()) return make_error(invalid_args("options", command, "expected an object"));

  FileDialogRequest request;
  // Any command other than save is decoded as open; dialog_commands passes only open or save.
  request.kind = command == "save" ? FileDialogRequest::Kind::Save : FileDialogRequest::Kind::Open;
  auto title = optional_string(*options, "title", command);
  if (!title) return make_error(title.error());
  request.title = *title;
  auto default_path = optional_string(*options, "defaultPath", command);
  if (!default_path) return make_error(default_path.error());
  if (*default_path) request.default_path = fs::path(**default_path);
  auto filters = decode_filters(*options, command);
  if (!filters) return make_error(filters.error());
  request.filters = std::move(*filters);
  // multiple and directory are read only for open; for save they keep whatever FileDialogRequest
  // starts with and are never checked.
  if (request.kind == FileDialogRequest::Kind::Open) {
    auto multiple = optional_bool(*options, "multiple", command, false);
    if (!multiple) return make_error(multiple.error());
    auto directory = optional_bool(*options, "directory", command, false);
    if (!directory) return make_error(directory.error());
    request.multiple = *multiple;
    request.directory = *directory;
  }
  return request;
}

// What the user picks is theirs to let the page use: files by themselves,
// folders with everything below them.
void widen_scope(FileScope* scope, const FileDialogRequest& request, const Picked& picked) {
  // A cancelled dialog (no value) or a missing scope state leaves the scope untouched.
  if (!scope || !picked) return;
  for (const auto& path : *picked) {
    if (request.directory) {
      scope->allow_folder(path);
    } else {
      scope->allow_file(path);
    }
  }
}

nlohmann::json reply_value(const FileDialogRequest& request, const Picked& picked) {
  // A cancel and an empty pick both answer null; without multiple, only the first path is sent, as
  // a string.
  if (!picked || picked->empty()) return nullptr;
  if (!request.multiple) return picked->front().string();
  nlohmann::json paths = nlohmann::json::array();
  for (const auto& path : *picked) paths.push_back(path.string());
  return paths;
}

bool dialog_commands(CommandRequest request) {
  std::string_view name = request.name;
  // The part after the first '|' is the command: "plugin:dialog|save" gives "save". Other names
  // return false so that the shell refuses them.
  std::string_view command = name.substr(name.find('|') + 1);
  if (command != "open" && command != "save") return false;
  auto app = request.window ? request.window->app_handle() : std::nullopt;
  if (!app) {
    request.reply.reject(not_a_webview_window(name));
    return true;
  }
  auto dialog_request = decode_request(request.args, command);
  if (!dialog_request) {
    request.reply.reject(dialog_request.error());
    return true;
  }
  // The scope may be null. The shared pointer keeps it alive until the dialog answers, which can
  // be long after this function returns.
  std::shared_ptr<FileScope> scope = app->try_state<FileScope>();
  app->core().show_file_dialog(
      *dialog_request, [scope, wanted = *dialog_request, reply = request.reply](Picked picked) {
        widen_scope(scope.get(), wanted, picked);
        reply.resolve(reply_value(wanted, picked));
      });
  return true;
}

}  // namespace

FileDialogBuilder& FileDialogBuilder::add_filter(std::string name,
                                                 std::vector<std::string> extensions) {
  request_.filters.push_back({std::move(name), std::move(extensions)});
  return *this;
}

// Forces a single-file open, so the callback's one-path shape holds whatever the builder was
// given.
void FileDialogBuilder::pick_file(std::function<void(std::optional<fs::path>)> picked) {
  request_.kind = FileDialogRequest::Kind::Open;
  request_.directory = false;
  request_.multiple = false;
  app_.show_file_dialog(request_, first_of(std::move(picked)));
}

Plugin dialog_init() {
  Plugin plugin;
  plugin.name = "dialog";
  plugin.commands = dialog_commands;
  plugin.setup = [](const ApplicationHandle& app) {
    // The state lives in the application, so the application outlives it.
    app.manage(std::make_shared<DialogPlugin>(app.core()));
  };
  return plugin;
}

}  // namespace sorn::shell::plugins
