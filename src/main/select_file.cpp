/*
 * Carries out the select_file page command on a task-pool thread. select_file_task decodes the
 * optional `filters` argument and checks that the dialog plug-in is managed. It then calls
 * select_file, which opens the plug-in's file dialog and blocks on a one-value channel until the
 * dialog's callback sends the pick. The result comes back to the page as a path, as null on a
 * cancel, or as a rejection.
 */
#include "main/select_file.h"

#include "os/diagnostics.h"
#include "shell/channel.h"
#include "shell/command_args.h"
#include "shell/plugins/dialog.h"

namespace sorn {
namespace {

constexpr std::string_view command_name = "select_file";

std::string bad_filters(std::string_view detail) {
  return shell::invalid_args("filters", command_name, detail);
}

// Each element must be exactly a two-item array: a text name and an array of texts. Anything else
// fails with the same message.
Result<FileTypeFilter> decode_filter(const nlohmann::json& element) {
  const char* const want = "expected each filter as [name, [extensions]]";
  if (!element.is_array() || element.size() != 2) return make_error(bad_filters(want));
  const nlohmann::json& name = element[0];
  const nlohmann::json& extensions = element[1];
  if (!name.is_string() || !extensions.is_array()) return make_error(bad_filters(want));
  FileTypeFilter filter{name.get<std::string>(), {}};
  for (const auto& extension : extensions) {
    if (!extension.is_string()) return make_error(bad_filters(want));
    filter.extensions.push_back(extension.get<std::string>());
  }
  return filter;
}

}  // namespace

Result<std::optional<std::vector<FileTypeFilter>>> decode_filters(const nlohmann::json& args) {
  using Filters = std::optional<std::vector<FileTypeFilter>>;
  const nlohmann::json* value = shell::argument(args, "filters");
  // A missing or null argument gives no filters, which differs from an empty list: [] decodes to
  // an empty vector.
  if (!value || value->is_null()) return Filters();
  if (!value->is_array()) return make_error(bad_filters("expected a list of filters"));
  std::vector<FileTypeFilter> filters;
  for (const auto& element : *value) {
    auto filter = decode_filter(element);
    // Decoding stops at the first bad element, so no partial list is returned.
    if (!filter) return make_error(filter.error());
    filters.push_back(std::move(*filter));
  }
  return Filters(std::move(filters));
}

Result<std::optional<std::string>> select_file(
    const shell::ApplicationHandle& app, const std::optional<std::vector<FileTypeFilter>>& filters) {
  auto dialog = app.try_state<shell::plugins::DialogPlugin>();
  if (!dialog) return make_error("state not managed: the dialog plug-in is not set up");

  auto builder = dialog->file();
  if (filters) {
    for (const auto& filter : *filters) builder.add_filter(filter.name, filter.extensions);
  }
  using Pick = std::optional<std::filesystem::path>;
  shell::OneValueReceiver<Pick> receiver;
  // The callback may run on another thread; it only forwards the pick through the sender.
  builder.pick_file([sender = receiver.sender()](Pick picked) { sender.send(std::move(picked)); });
  // Waits without a time limit; an error here means the channel closed before any value was sent.
  auto picked = receiver.receive();
  if (!picked) return make_error("File dialog error: " + picked.error());
  if (!*picked) return std::optional<std::string>();
  return std::optional<std::string>((*picked)->string());
}

void select_file_task(shell::CommandRequest request, shell::ApplicationHandle app) {
  auto filters = decode_filters(request.args);
  if (!filters) {
    request.reply.reject(filters.error());
    return;
  }
  // The dialog state is checked before select_file so that a missing plug-in is only logged;
  // select_file's own check would reject instead.
  if (!app.try_state<shell::plugins::DialogPlugin>()) {
    // A fault of the program's assembly: this task ends without a reply, and
    // the shell tells the page that the command ended without an answer.
    os::eprint_line("select_file: state not managed: the dialog plug-in is not set up");
    return;
  }
  auto chosen = select_file(app, *filters);
  if (!chosen) {
    request.reply.reject(chosen.error());
  } else if (*chosen) {
    request.reply.resolve(**chosen);
  } else {
    // A cancelled dialog resolves with null, not with an empty string.
    request.reply.resolve(nullptr);
  }
}

}  // namespace sorn
