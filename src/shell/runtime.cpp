/*
 * Builds a Runtime in a fixed order: a fresh page key, the task pool, the event hub, the resource
 * table and file scope put into the shared state, then the router over the shell's areas followed
 * by the program's plug-ins. page_scripts later writes the key and the allowed origins into the
 * first script.
 */
#include "shell/runtime.h"

#include <algorithm>
#include <thread>

#include "shell/areas/app.h"
#include "shell/areas/event.h"
#include "shell/areas/image.h"
#include "shell/areas/path.h"
#include "shell/areas/resources.h"
#include "shell/areas/unavailable.h"
#include "shell/areas/webview.h"
#include "shell/areas/window.h"
#include "shell/file_scope.h"
#include "shell/page_key.h"
#include "shell/page_scripts.h"

namespace sorn::shell {
namespace {

// Only the first occurrence is replaced; a text without the placeholder is left as it is.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

Result<std::unique_ptr<Runtime>> Runtime::start(const AppParts& parts, const AppContext& context,
                                                StateRegistry& states,
                                                EventHub::ScriptPoster post_script) {
  // The constructor is private, so the object is made here with new.
  std::unique_ptr<Runtime> runtime(new Runtime());
  auto key = new_page_key();
  if (!key) return make_error(key.error());
  runtime->page_key_ = *key;
  runtime->scripts_.assign(context.page_scripts.begin(), context.page_scripts.end());

  // hardware_concurrency may answer 0; with the floor of 4, a 2-core machine still gets 4 workers
  // and a 16-core one gets 16.
  runtime->tasks_ = TaskPool::start(std::max(4u, std::thread::hardware_concurrency()));
  if (!runtime->tasks_) return make_error("cannot start the task pool");
  runtime->events_ = std::make_shared<EventHub>(std::move(post_script));
  // Handlers reach the pool through the application, knowing no platform.
  states.manage(runtime->tasks_);
  runtime->resources_ = std::make_shared<ResourceTable>();
  states.manage(runtime->resources_);
  auto scope = std::make_shared<FileScope>();
  states.manage(scope);

  std::vector<Plugin> plugins{
      areas::app_area(context.config),
      areas::event_area(runtime->events_, runtime->tasks_),
      areas::image_area(runtime->resources_, scope, runtime->tasks_),
      areas::menu_area(),
      areas::path_area(context.config.identifier),
      areas::resources_area(runtime->resources_),
      areas::tray_area(),
      areas::webview_area(),
      areas::window_area(),
  };
  plugins.insert(plugins.end(), parts.plugins.begin(), parts.plugins.end());
  // The key was copied into page_key_ above, so moving it into the router leaves both holding it.
  runtime->router_ = std::make_unique<CommandRouter>(std::move(*key), context.authority,
                                                     std::move(plugins), parts.command_handler);
  return runtime;
}

std::vector<std::string> Runtime::page_scripts(const std::vector<PageOrigin>& origins) const {
  // "app:" is always allowed and comes first, ahead of the given origins in their order.
  nlohmann::json allowed = nlohmann::json::array({"app:"});
  for (const auto& origin : origins) allowed.push_back(origin.serialized());
  std::vector<std::string> texts;
  for (std::string_view script : scripts_) {
    std::string text(script);
    // Only the first script has its placeholders filled; later scripts pass through unchanged.
    if (texts.empty()) {
      replace_once(text, page_scripts::page_origins_placeholder, to_json_text(allowed));
      replace_once(text, page_scripts::page_key_placeholder, page_key_);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace sorn::shell
