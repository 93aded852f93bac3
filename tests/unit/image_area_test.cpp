// Images and other resources that pages hold: made, read and closed by the
// page that holds them, and by no other.

#include "shell/areas/image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>

#include "shell/areas/resources.h"
#include "shell/areas/rgba_image.h"
#include "support/area_call.h"

namespace sorn::shell::areas {
namespace {

namespace fs = std::filesystem;
using test::AreaCall;
using test::call_area;
using test::err;
using test::ok;

// A PNG file's bytes for RGBA pixels.
std::vector<std::uint8_t> png_bytes(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                    std::uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call passes a null buffer, so libpng only reports the size it needs, and the second
  // call writes into a buffer of that size. A row stride of 0 means the rows are packed, so rgba
  // must hold width * height * 4 bytes.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<std::uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
      << image.message;
  // The vector is cut to the byte count the second call reports.
  bytes.resize(size);
  return bytes;
}

// 2 x 1: an opaque red pixel and a half-transparent green one.
const std::vector<std::uint8_t> two_pixels = {255, 0, 0, 255, 0, 255, 0, 128};

// Each test gets a fresh temporary folder, resource table and file scope. Both areas share the
// table, so an id the image area makes can be closed through closer.
class ImageAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sorn-image-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the buffer in place, so pattern then names the created
    // folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  nlohmann::json image(const std::string& command, nlohmann::json args,
                       const std::string& webview = "main") {
    // Commands are sent as the page named by webview.
    return call_area(images, command, std::move(args), AreaCall{webview, std::nullopt});
  }
  nlohmann::json close(nlohmann::json rid, const std::string& webview = "main") {
    return call_area(closer, "close", {{"rid", std::move(rid)}}, AreaCall{webview, std::nullopt});
  }
  // Makes the two-pixel image and answers its id.
  nlohmann::json new_image(const std::string& webview = "main") {
    auto made = image("new", {{"rgba", two_pixels}, {"width", 2}, {"height", 1}}, webview);
    EXPECT_TRUE(made.contains("ok")) << made.dump();
    // A failed call answers a null JSON value instead of throwing, so the later checks fail with
    // their messages.
    return made.value("ok", nlohmann::json());
  }

  fs::path dir;
  // Declaration order matters here: resources and scope are initialised before images and closer
  // are built from them.
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  Plugin images = image_area(resources, scope, TaskPool::start(2));
  Plugin closer = resources_area(resources);
};

TEST_F(ImageAreaTest, NewImageAnswersItsPixelsAndSize) {
  auto rid = new_image();
  ASSERT_TRUE(rid.is_number_unsigned());
  EXPECT_EQ(image("rgba", {{"rid", rid}}), ok(two_pixels));
  EXPECT_EQ(image("size", {{"rid", rid}}), ok({{"width", 2}, {"height", 1}}));
}

TEST_F(ImageAreaTest, PngBytesDecodeToTheSamePixels) {
  auto rid = image("from_bytes", {{"bytes", png_bytes(two_pixels, 2, 1)}});
  ASSERT_TRUE(rid.contains("ok")) << rid.dump();
  EXPECT_EQ(image("rgba", {{"rid", rid["ok"]}}), ok(two_pixels));
  EXPECT_EQ(image("size", {{"rid", rid["ok"]}}), ok({{"width", 2}, {"height", 1}}));
}

// Type and range errors name the key and the command. A well-formed call that fails later, such as
// one with a wrong RGBA length or an unknown id, has its own message.
TEST_F(ImageAreaTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string error;
  } cases[] = {
      {"new", {{"rgba", two_pixels}, {"height", 1}},
       "invalid args `width` for command `new`: missing required key width"},
      {"new", {{"rgba", two_pixels}, {"width", 0}, {"height", 1}},
       "invalid args `width` for command `new`: expected a whole number from 1 to 32768"},
      {"new", {{"rgba", two_pixels}, {"width", 2}, {"height", 1.5}},
       "invalid args `height` for command `new`: expected a whole number from 1 to 32768"},
      {"new", {{"rgba", {255, 0, 0, 256, 0, 0, 0, 0}}, {"width", 2}, {"height", 1}},
       "invalid args `rgba` for command `new`: expected an array of byte values (integers from 0 "
       "to 255)"},
      {"new", {{"rgba", {255, 0, 0, -1, 0, 0, 0, 0}}, {"width", 2}, {"height", 1}},
       "invalid args `rgba` for command `new`: expected an array of byte values (integers from 0 "
       "to 255)"},
      {"new", {{"rgba", "AAAA"}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `new`: expected an array of byte values (integers from 0 "
       "to 255)"},
      {"new", {{"rgba", two_pixels}, {"width", 1}, {"height", 1}},
       "the RGBA data of a 1 x 1 image must hold 4 bytes, not 8"},
      {"from_bytes", nlohmann::json::object(),
       "invalid args `bytes` for command `from_bytes`: missing required key bytes"},
      {"from_path", {{"path", 7}},
       "invalid args `path` for command `from_path`: expected a string"},
      {"rgba", {{"rid", "1"}},
       "invalid args `rid` for command `rgba`: expected a whole number from 0 to 4294967295"},
      {"size", {{"rid", 4294967296}},
       "invalid args `rid` for command `size`: expected a whole number from 0 to 4294967295"},
      {"size", {{"rid", 99}}, "the page holds no image with the id 99"},
  };
  // Worked lengths: a 1 x 1 image needs 1 * 1 * 4 = 4 bytes, so the 8 bytes of two_pixels are
  // refused. 4294967296 is one past the largest 32-bit id.
  for (const auto& c : cases) {
    EXPECT_EQ(image(c.command, c.args), err(c.error)) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(close(-1), err("invalid args `rid` for command `close`: expected a whole number "
                           "from 0 to 4294967295"));
}

TEST_F(ImageAreaTest, SizesAreBoundedBeforeAnyPixelIsDecoded) {
  // Seven bytes are not a whole PNG file. Only the prefix of the decoder's error is pinned.
  auto bytes = image("from_bytes", {{"bytes", {0x89, 'P', 'N', 'G', 1, 2, 3}}});
  ASSERT_TRUE(bytes.contains("err"));
  EXPECT_TRUE(bytes["err"].get<std::string>().starts_with("not a PNG image: ")) << bytes.dump();

  // Bounds of 16 pixels and sides of 8.
  Plugin small = image_area(resources, scope, TaskPool::start(1), ImageLimits{{16, 8}});
  auto from_png = [&](std::uint32_t width, std::uint32_t height) {
    auto png = png_bytes(std::vector<std::uint8_t>(width * height * 4, 9), width, height);
    return call_area(small, "from_bytes", {{"bytes", png}});
  };
  // 4 x 4 = 16 pixels equals the bound, so the pixel bound is inclusive.
  EXPECT_TRUE(from_png(4, 4).contains("ok"));
  // At 5 x 4 = 20 pixels, both sides fit within 8, but the count does not fit within 16.
  EXPECT_EQ(from_png(5, 4),
            err("an image of 5 x 4 pixels is larger than the 16 pixels an image may hold"));
  // At 9 x 1 = 9 pixels, the count fits, but a side of 9 exceeds 8.
  EXPECT_EQ(from_png(9, 1),
            err("an image of 9 x 1 pixels is wider or taller than the 8 pixels a side may be"));
  EXPECT_EQ(call_area(small, "new", {{"rgba", std::vector<int>(5 * 4 * 4)}, {"width", 5}, {"height", 4}}),
            err("an image of 5 x 4 pixels is larger than the 16 pixels an image may hold"));
  // For new, the side bound becomes the range of the width argument, so a side of 9 is an argument
  // error rather than a size error.
  EXPECT_EQ(call_area(small, "new", {{"rgba", std::vector<int>(9 * 4)}, {"width", 9}, {"height", 1}}),
            err("invalid args `width` for command `new`: expected a whole number from 1 to 8"));

  // The bounds pages get: 4194304 pixels (16 MiB of RGBA) and sides of 32768.
  const std::uint32_t side = 2049;
  // decode_png uses the page bounds. 2049 * 2049 = 4198401 pixels is 4097 over 4194304 = 2048 *
  // 2048, while each side is well under 32768.
  auto too_many = decode_png(png_bytes(std::vector<std::uint8_t>(side * side * 4), side, side));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error(),
            "an image of 2049 x 2049 pixels is larger than the 4194304 pixels an image may hold");
  // 32769 pixels is far under the count bound, so only the side bound refuses this image.
  auto too_wide = decode_png(png_bytes(std::vector<std::uint8_t>(32769 * 4), 32769, 1));
  ASSERT_FALSE(too_wide);
  EXPECT_EQ(too_wide.error(),
            "an image of 32769 x 1 pixels is wider or taller than the 32768 pixels a side may be");
}

TEST_F(ImageAreaTest, APageHoldsALimitedAmountOfPixelsUntilItClosesSome) {
  // Room for two 4 x 4 images a page.
  Plugin small = image_area(resources, scope, TaskPool::start(1), ImageLimits{{}, 2 * 4 * 4 * 4});
  // The limit counts RGBA bytes. A 4 x 4 image holds 4 * 4 * 4 = 64, so two images fill the 128
  // allowed and a third is refused.
  const auto png = png_bytes(std::vector<std::uint8_t>(4 * 4 * 4, 7), 4, 4);
  auto make = [&](const std::string& webview) {
    return call_area(small, "from_bytes", {{"bytes", png}}, AreaCall{webview, std::nullopt});
  };
  auto first = make("main");
  ASSERT_TRUE(first.contains("ok")) << first.dump();
  ASSERT_TRUE(make("main").contains("ok"));
  EXPECT_EQ(make("main"), err("the page's images hold too many pixels: close some first"));
  // With the share used up, even a 1 x 1 image of 4 bytes is refused.
  EXPECT_EQ(call_area(small, "new", {{"rgba", std::vector<int>(4)}, {"width", 1}, {"height", 1}}),
            err("the page's images hold too many pixels: close some first"));
  // Another page has its own share.
  EXPECT_TRUE(make("other").contains("ok"));

  // Closing gives the share back, and so does a new document.
  EXPECT_EQ(close(first["ok"]), ok(nullptr));
  EXPECT_TRUE(make("main").contains("ok"));
  // close_all clears the page's whole share, so two images fit again.
  resources->close_all("main");
  EXPECT_TRUE(make("main").contains("ok"));
  EXPECT_TRUE(make("main").contains("ok"));
}

TEST_F(ImageAreaTest, FromPathReadsOnlyInsideTheFileScope) {
  const fs::path file = dir / "cover.png";
  auto bytes = png_bytes(two_pixels, 2, 1);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  auto outside = [](const std::string& path) {
    return err("access to `" + path + "` is not allowed: it is outside the file-system scope");
  };
  // The scope starts empty, so absolute and relative paths alike are refused, each quoted back as
  // given.
  EXPECT_EQ(image("from_path", {{"path", file.string()}}), outside(file.string()));
  EXPECT_EQ(image("from_path", {{"path", "cover.png"}}), outside("cover.png"));

  scope->allow_folder(dir / "inner");
  fs::create_directory(dir / "inner");
  // ".." leads out of the scope only on paper.
  const std::string climbing = (dir / "inner" / ".." / "cover.png").string();
  // The text starts under inner, but .. resolves it to dir/cover.png, outside inner, so the check
  // goes by the resolved path.
  EXPECT_EQ(image("from_path", {{"path", climbing}}), outside(climbing));
  // A link inside the scope leads nowhere outside it.
  fs::create_symlink(file, dir / "inner" / "link.png");
  // The link sits in inner, but its target lies outside, so it is refused.
  EXPECT_EQ(image("from_path", {{"path", (dir / "inner" / "link.png").string()}}),
            outside((dir / "inner" / "link.png").string()));

  scope->allow_folder(dir);
  auto rid = image("from_path", {{"path", file.string()}});
  ASSERT_TRUE(rid.contains("ok")) << rid.dump();
  EXPECT_EQ(image("rgba", {{"rid", rid["ok"]}}), ok(two_pixels));
  EXPECT_TRUE(image("from_path", {{"path", (dir / "inner" / "link.png").string()}}).contains("ok"));

  std::ofstream(dir / "notes.txt") << "not an image";
  // A file inside the scope that fails decoding is reported with its path.
  auto text = image("from_path", {{"path", (dir / "notes.txt").string()}});
  ASSERT_TRUE(text.contains("err"));
  EXPECT_TRUE(text["err"].get<std::string>().starts_with(
      "failed to read `" + (dir / "notes.txt").string() + "`: not a PNG image: "))
      << text.dump();
  fs::create_directory(dir / "folder.png");
  // A folder is refused before decoding, whatever its name.
  EXPECT_EQ(image("from_path", {{"path", (dir / "folder.png").string()}}),
            err("failed to read `" + (dir / "folder.png").string() + "`: not a regular file"));
}

TEST_F(ImageAreaTest, ResourcesBelongToThePageThatMadeThem) {
  auto mine = new_image("main");
  const std::string not_held = "the page holds no image with the id " + mine.dump();
  // Another page is answered as if the id had never been made.
  EXPECT_EQ(image("size", {{"rid", mine}}, "other"), err(not_held));
  EXPECT_EQ(image("rgba", {{"rid", mine}}, "other"), err(not_held));
  // The resources area words its refusal with resource rather than image.
  EXPECT_EQ(close(mine, "other"),
            err("the page holds no resource with the id " + mine.dump()));
  EXPECT_EQ(image("size", {{"rid", mine}}), ok({{"width", 2}, {"height", 1}}));

  EXPECT_EQ(close(mine), ok(nullptr));
  EXPECT_EQ(image("size", {{"rid", mine}}), err(not_held));
  // A closed id stays gone for close as well.
  EXPECT_EQ(close(mine), err("the page holds no resource with the id " + mine.dump()));

  // A new document drops the page's resources.
  auto dropped = new_image("main");
  // close_all drops the images the page still holds, just as closing each one would.
  resources->close_all("main");
  EXPECT_EQ(image("size", {{"rid", dropped}}),
            err("the page holds no image with the id " + dropped.dump()));
}

TEST_F(ImageAreaTest, CloseTakesAResourceOfAnyKindButImagesReadOnlyImages) {
  auto handle = resources->add("main", std::make_shared<int>(5));
  ASSERT_TRUE(handle);
  // A resource of another kind answers image commands as if no image held the id.
  EXPECT_EQ(image("size", {{"rid", *handle}}),
            err("the page holds no image with the id " + std::to_string(*handle)));
  EXPECT_EQ(close(*handle), ok(nullptr));
  EXPECT_EQ(resources->get<int>("main", *handle), nullptr);
}

TEST_F(ImageAreaTest, OtherCommandsAreLeftToTheShell) {
  // Names match exactly, so from-bytes is not from_bytes. An unhandled command answers null JSON
  // rather than an error.
  EXPECT_EQ(image("from-bytes", {{"bytes", {1}}}), nullptr);
  // close_all is a table method, not a command of the resources area.
  EXPECT_EQ(call_area(closer, "close_all"), nullptr);
}

}  // namespace
}  // namespace sorn::shell::areas
