#pragma once
// The shell's image commands, "plugin:image|...": RGBA images that the
// calling page holds as resources by id. new {rgba, width, height},
// from_bytes {bytes} (a PNG file's bytes) and from_path {path} (a PNG file
// inside the file scope) answer the new image's id; rgba {rid} answers its
// pixels as an array of bytes, size {rid} its {width, height}.

#include <cstdint>
#include <memory>

#include "shell/areas/rgba_image.h"
#include "shell/file_scope.h"
#include "shell/plugin.h"
#include "shell/resource_table.h"
#include "shell/task_pool.h"

namespace sorn::shell::areas {

struct ImageLimits {
  ImageBounds image;
  // The bytes of RGBA that the images of one web view may hold together.
  std::uint64_t page_bytes = 128 * 1024 * 1024;
  // A PNG file larger than this is not read.
  std::uint64_t png_file_bytes = 32 * 1024 * 1024;
};

// Decoding and copying pixels runs on a worker of `tasks`, so a large image
// does not hold the main loop.
Plugin image_area(std::shared_ptr<ResourceTable> resources, std::shared_ptr<const FileScope> scope,
                  std::shared_ptr<TaskPool> tasks, ImageLimits limits = {});

}  // namespace sorn::shell::areas
