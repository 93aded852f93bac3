/*
 * Gives pages RGBA images that they hold by id in a shared resource table, and caps the pixel
 * bytes each web view holds at once. ImageCommands picks the command: "size" is answered on the
 * calling thread, and the others move with their request onto a worker of the task pool. There,
 * run builds an image from raw RGBA, from PNG bytes or from a PNG file in scope, and hold charges
 * ImageMemory before adding a HeldImage to the table. A HeldImage gives its bytes back when it is
 * destroyed, so the count follows the resources' lifetime, not the commands'.
 */
#include "shell/areas/image.h"

#include <map>
#include <mutex>
#include <string>

#include "os/file_io.h"
#include "shell/areas/arguments.h"
#include "shell/areas/resources.h"
#include "shell/plugins/fs_paths.h"

namespace sorn::shell::areas {
namespace {

// What the images of each web view hold, so no page exhausts memory with
// many images each within the bounds.
class ImageMemory {
 public:
  explicit ImageMemory(std::uint64_t page_bytes) : page_bytes_(page_bytes) {}
  // Charges `bytes` to the web view and refuses if its total would pass the budget, leaving the
  // total as it was. With the default 128 MiB, a page already holding 100 MiB is refused a 40 MiB
  // image.
  bool take(const std::string& webview, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    std::uint64_t& held = held_[webview];
    if (held + bytes > page_bytes_) {
      // operator[] above inserted a zero entry for a new web view, so a refused first image
      // removes it again.
      if (held == 0) held_.erase(webview);
      return false;
    }
    held += bytes;
    return true;
  }
  // An unknown web view is ignored, and an entry that reaches zero is erased, so the map only
  // holds views that still own image bytes.
  void give_back(const std::string& webview, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    auto it = held_.find(webview);
    if (it == held_.end()) return;
    it->second -= bytes;
    if (it->second == 0) held_.erase(it);
  }

 private:
  const std::uint64_t page_bytes_;
  std::mutex mutex_;
  std::map<std::string, std::uint64_t, std::less<>> held_;
};

// An image as a resource: gives its pixels' share back when the page closes
// it or the web view drops its resources.
class HeldImage {
 public:
  HeldImage(RgbaImage image, std::shared_ptr<ImageMemory> memory, std::string webview)
      : image_(std::move(image)), memory_(std::move(memory)), webview_(std::move(webview)) {}
  HeldImage(const HeldImage&) = delete;
  HeldImage& operator=(const HeldImage&) = delete;
  // Gives back rgba.size(), the same count hold charged, since the pixels were moved in unchanged;
  // with copying deleted, this happens once per image.
  ~HeldImage() { memory_->give_back(webview_, image_.rgba.size()); }
  const RgbaImage& image() const { return image_; }

 private:
  RgbaImage image_;
  std::shared_ptr<ImageMemory> memory_;
  std::string webview_;
};

std::string image_not_found(ResourceTable::Id rid) {
  return "the page holds no image with the id " + std::to_string(rid);
}

struct ImageCommands {
  std::shared_ptr<ResourceTable> resources;
  std::shared_ptr<const FileScope> scope;
  std::shared_ptr<TaskPool> tasks;
  ImageLimits limits;
  // Built from `limits`, which is declared above it and so is initialised first. Copies of
  // ImageCommands share this one counter through the pointer.
  std::shared_ptr<ImageMemory> memory = std::make_shared<ImageMemory>(limits.page_bytes);

  // Any other name is answered false and left unanswered here.
  bool operator()(CommandRequest request) const {
    std::string_view command = command_of(request.name);
    if (command != "new" && command != "from_bytes" && command != "from_path" &&
        command != "rgba" && command != "size") {
      return false;
    }
    // "size" only reads the width and height of an image that is already held, so it needs no
    // worker.
    if (command == "size") {
      answer(request.reply, size(request));
    } else {
      // The request carries the page's arguments to the worker with it.
      tasks->spawn([self = *this, request = std::move(request)] {
        // The name is read again from the lambda's own request, because `command` views the name
        // as it was before the request was moved.
        answer(request.reply, self.run(command_of(request.name), request));
      });
    }
    return true;
  }

  Result<nlohmann::json> run(std::string_view command, const CommandRequest& request) const {
    if (command == "rgba") return pixels(request);
    // operator() admits only five names and "size" never gets here, so anything but "new" and
    // "from_bytes" is "from_path".
    Result<RgbaImage> image = command == "new"          ? from_rgba(request)
                              : command == "from_bytes" ? from_bytes(request)
                                                        : from_path(request);
    if (!image) return make_error(image.error());
    return hold(request.caller.webview_label, std::move(*image));
  }

  Result<nlohmann::json> hold(const std::string& webview, RgbaImage image) const {
    // The budget is charged before the image becomes a resource, so a refused image is never
    // added.
    if (!memory->take(webview, image.rgba.size())) {
      return make_error("the page's images hold too many pixels: close some first");
    }
    auto held = std::make_shared<HeldImage>(std::move(image), memory, webview);
    auto id = resources->add(webview, std::move(held));
    // If the table refuses, `held` is released on return and its destructor gives the bytes back
    // to the counter.
    if (!id) return make_error(id.error());
    return nlohmann::json(*id);
  }

  Result<RgbaImage> from_rgba(const CommandRequest& request) const {
    Arguments args(request);
    // Each side is checked against max_side here; image_from_rgba then checks the pixel count and
    // the byte count.
    auto width = args.integer("width", 1, limits.image.max_side);
    if (!width) return make_error(width.error());
    auto height = args.integer("height", 1, limits.image.max_side);
    if (!height) return make_error(height.error());
    auto rgba = args.bytes("rgba");
    if (!rgba) return make_error(rgba.error());
    return image_from_rgba(std::move(*rgba), *width, *height, limits.image);
  }

  Result<RgbaImage> from_bytes(const CommandRequest& request) const {
    auto bytes = Arguments(request).bytes("bytes");
    if (!bytes) return make_error(bytes.error());
    return decode_png(*bytes, limits.image);
  }

  // Through the file-system commands' own gate, so a page reads no image
  // that it could not read as a file.
  Result<RgbaImage> from_path(const CommandRequest& request) const {
    auto path = Arguments(request).text("path");
    if (!path) return make_error(path.error());
    auto entry = plugins::entry_in_scope(scope.get(), *path);
    if (!entry) return make_error(entry.error());
    // The read is capped by png_file_bytes, separately from the bounds on the decoded pixels.
    auto content = os::read_regular_file(plugins::content_of(*entry), limits.png_file_bytes);
    if (!content) return make_error("failed to read `" + *path + "`: " + content.error());
    auto image = decode_png(*content, limits.image);
    if (!image) return make_error("failed to read `" + *path + "`: " + image.error());
    return image;
  }

  Result<std::shared_ptr<HeldImage>> find(const CommandRequest& request) const {
    auto rid = resource_id_argument(request);
    if (!rid) return make_error(rid.error());
    // Looks only among the calling web view's resources, so one page cannot reach another page's
    // image by its id; any failed lookup is reported as not found.
    auto held = resources->get<HeldImage>(request.caller.webview_label, *rid);
    if (!held) return make_error(image_not_found(*rid));
    return held;
  }

  Result<nlohmann::json> pixels(const CommandRequest& request) const {
    auto held = find(request);
    if (!held) return make_error(held.error());
    // The bytes go out as a JSON array with one number per byte: a 2 x 2 image answers 16 numbers.
    return nlohmann::json((*held)->image().rgba);
  }

  Result<nlohmann::json> size(const CommandRequest& request) const {
    auto held = find(request);
    if (!held) return make_error(held.error());
    const RgbaImage& image = (*held)->image();
    return nlohmann::json{{"width", image.width}, {"height", image.height}};
  }
};

}  // namespace

Plugin image_area(std::shared_ptr<ResourceTable> resources, std::shared_ptr<const FileScope> scope,
                  std::shared_ptr<TaskPool> tasks, ImageLimits limits) {
  Plugin plugin;
  plugin.name = "image";
  plugin.commands =
      ImageCommands{std::move(resources), std::move(scope), std::move(tasks), limits};
  return plugin;
}

}  // namespace sorn::shell::areas
