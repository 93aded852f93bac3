/*
 * Tests the embedded asset table and the start-page lookup. One group reads the page from the
 * source tree and compares it with the compressed copy built into the program. The rest build
 * small tables of their own with OwnTable, which lays keys out by the same perfect-hash search the
 * build tool uses and pairs each key with a Brotli stream. Many of those streams are made by
 * stored_brotli, so no encoder is needed. The perfect-hash tests then check lookups over many
 * keys, the single-key layout and the refusal of duplicate keys.
 */
#include "shell/assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/embedded/embedded_assets.h"
#include "shell/perfect_hash.h"

namespace sorn::shell {
namespace {

using sorn::context::embedded_assets;

std::string read_source_file(const std::string& relative) {
  // Binary mode keeps the bytes exactly as stored for comparison. A missing file yields an empty
  // string, which is why callers assert the page is not empty.
  std::ifstream in(std::string(SORN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Brotli stream that stores `text` (1 to 65536 bytes) in one uncompressed
// meta-block: window bits 16, MLEN - 1 in four nibbles, the uncompressed flag,
// the bytes, then an empty last meta-block.
std::vector<std::uint8_t> stored_brotli(std::string_view text) {
  // Bit 0 clear selects window bits 16, bit 1 clear marks a meta-block that is not the last, bits
  // 2 and 3 stay zero for four nibbles, bits 4 to 19 hold MLEN - 1 and bit 20 is the uncompressed
  // flag. For the 10-byte "about page" this is 9 << 4 | 1 << 20 = 0x100090, written as 0x90, 0x00,
  // 0x10.
  const std::uint32_t header = ((static_cast<std::uint32_t>(text.size()) - 1) << 4) | (1u << 20);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() + 4);
  for (int shift : {0, 8, 16}) out.push_back(static_cast<std::uint8_t>(header >> shift));
  out.insert(out.end(), text.begin(), text.end());
  // The last meta-block with its empty flag set (bits 0 and 1 both one) ends the stream.
  out.push_back(0x03);
  return out;
}

// A table of the given keys and streams, laid out by the same search that the
// build tool runs.
struct OwnTable {
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<EmbeddedAsset> entries;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  EmbeddedAssetTable table;

  OwnTable(const std::vector<std::string_view>& keys, std::vector<std::vector<std::uint8_t>> stored)
      : streams(std::move(stored)) {
    // key_at_slot[s] is the index of the key placed in slot s, so entries come out in slot order
    // and not in the order given.
    auto layout = perfect_hash::build(keys);
    EXPECT_TRUE(layout.has_value());
    // On a failed search the table stays default-constructed and holds nothing.
    if (!layout) return;
    for (std::size_t key : layout->key_at_slot) entries.push_back({keys[key], streams[key]});
    displacements = layout->displacements;
    table = EmbeddedAssetTable{layout->hash_key, displacements, entries};
  }
};

TEST(EmbeddedAssets, StoredPageDecodesToTheSourcePage) {
  const std::string source = read_source_file("frontend/index.html");
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(embedded_assets.list().size(), 1u);
  EXPECT_EQ(embedded_assets.list()[0].key, "/index.html");
  EXPECT_EQ(embedded_assets.get("/index.html"), source);
}

TEST(EmbeddedAssets, FindAnswersOnlyTheExactKey) {
  ASSERT_NE(embedded_assets.find("/index.html"), nullptr);
  // Near misses must all fail: find does no trimming, case folding, slash merging or adding of a
  // leading slash.
  for (std::string_view key : {"/index.htm", "/index.html ", "/index.html/", "index.html", "/INDEX.HTML",
                               "//index.html", "", "/"}) {
    EXPECT_EQ(embedded_assets.find(key), nullptr) << key;
    EXPECT_EQ(embedded_assets.get(key), std::nullopt) << key;
  }
}

TEST(EmbeddedAssets, EveryAppPathEndsAtTheLoadingPage) {
  const std::string page = read_source_file("frontend/index.html");
  // With only /index.html stored, every path ends at the same page, including empty ones,
  // malformed or escaped ones and one climbing above the root.
  for (std::string_view path : {"", "/", "//", "index.html", "/index.html", "/index.html/", "index", "foo",
                                "foo/", "/foo/bar.html", "foo/bar.html", "%69ndex.html", "%2Findex.html",
                                "%2", "%zz", "%", "a%00b", "../../etc/passwd"}) {
    EXPECT_EQ(load_app_page(embedded_assets, path), page) << path;
  }
}

TEST(EmbeddedAssets, AppPathsAreTriedInOrder) {
  const OwnTable own({"/about.html", "/docs/index.html", "/docs.txt", "/a b", "/index.html", "/about"},
                     {stored_brotli("about page"), stored_brotli("docs page"), stored_brotli("docs text"),
                      stored_brotli("spaced"), stored_brotli("start page"), stored_brotli("bare about")});
  // A path that names a key directly wins over the key plus ".html", and anything with no match
  // falls back to /index.html. "a%20b" reaches "/a b" only because %20 decodes to a space.
  const struct {
    std::string_view path;
    std::string_view page;
  } cases[] = {
      {"about", "bare about"},          // the key itself before key + ".html"
      {"about.html", "about page"},
      {"/docs/", "docs page"},          // key + "/index.html"
      {"docs.txt", "docs text"},
      {"a%20b", "spaced"},              // decoded before the look-up
      {"nothing/here", "start page"},   // last "/index.html"
      {"", "start page"},
  };
  for (const auto& c : cases) EXPECT_EQ(load_app_page(own.table, c.path), c.page) << c.path;
}

TEST(EmbeddedAssets, CorruptStreamAnswersNothing) {
  std::vector<std::uint8_t> truncated = stored_brotli("some page");
  // Drops the final 0x03, so the stream never reaches a last meta-block.
  truncated.pop_back();
  std::vector<std::uint8_t> trailing = stored_brotli("some page");
  // One stray byte after the end of an otherwise whole stream.
  trailing.push_back(0x00);
  const OwnTable own({"/good", "/truncated", "/trailing", "/garbage", "/empty"},
                     {stored_brotli("some page"), truncated, trailing, {0xff, 0xff, 0xff, 0xff, 0x12}, {}});

  EXPECT_EQ(own.table.get("/good"), "some page");  // the fixture's stream format itself is sound
  for (std::string_view key : {"/truncated", "/trailing", "/garbage", "/empty"}) {
    // The keys are still found; a bad stream shows only when get tries to decode it.
    EXPECT_NE(own.table.find(key), nullptr) << key;
    EXPECT_EQ(own.table.get(key), std::nullopt) << key;
  }
}

TEST(EmbeddedAssets, DecodesPagesFarLargerThanTheirStream) {
  // "page " 20,000 times, Brotli quality 11: 23 bytes for 100,000.
  const OwnTable own({"/big"}, {{0x5b, 0x9f, 0x86, 0x81, 0xdf, 0x48, 0xe9, 0xe6, 0x4d, 0xcb, 0xb0, 0x32,
                                 0xb8, 0x02, 0x39, 0x8b, 0xd7, 0xa2, 0x80, 0x2a, 0xbf, 0x80, 0x0d}});
  std::string expected;
  // The decoder must grow its output far past any size suggested by the stream's length.
  for (int i = 0; i < 20000; ++i) expected += "page ";
  EXPECT_EQ(own.table.get("/big"), expected);
}

TEST(EmbeddedAssets, CorruptStartPageGivesNoPage) {
  const OwnTable own({"/index.html"}, {{0xff, 0x00, 0x13}});
  // The fallback page itself fails to decode, so there is no page left to give and the answer is
  // empty.
  EXPECT_EQ(load_app_page(own.table, ""), std::nullopt);
}

TEST(EmbeddedAssets, EmptyTableFindsNothing) {
  // A default table has no displacements and no entries; lookups on it must still answer nothing.
  const EmbeddedAssetTable empty{};
  EXPECT_EQ(empty.find("/index.html"), nullptr);
  EXPECT_EQ(load_app_page(empty, "index.html"), std::nullopt);
}

TEST(PerfectHash, ManyKeysEachFindTheirOwnEntry) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("/page-" + std::to_string(i) + ".html");
  std::vector<std::string_view> keys(names.begin(), names.end());
  // Empty streams, since only the lookup is under test here.
  const OwnTable own(keys, std::vector<std::vector<std::uint8_t>>(keys.size()));

  for (std::string_view key : keys) {
    const EmbeddedAsset* found = own.table.find(key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->key, key);
    // A key that is not stored must miss, even one that matches a stored key in all but a final
    // extra character.
    EXPECT_EQ(own.table.find(std::string(key) + "x"), nullptr) << key;
  }
}

TEST(PerfectHash, SingleKeyUsesTheZeroPair) {
  const std::string_view key = "/index.html";
  const auto layout = perfect_hash::build(std::span(&key, 1));
  ASSERT_TRUE(layout.has_value());
  // A single key needs no displacement, so the search settles on the first pair.
  EXPECT_EQ(layout->displacements, (std::vector<perfect_hash::Displacement>{{0, 0}}));
}

TEST(PerfectHash, RepeatedKeyHasNoLayout) {
  const std::vector<std::string_view> keys{"/a", "/b", "/a"};
  // Equal keys always hash alike and can never go to different slots, so the search gives up with
  // no layout.
  EXPECT_EQ(perfect_hash::build(keys), std::nullopt);
}

}  // namespace
}  // namespace sorn::shell
