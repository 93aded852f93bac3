/*
 * Checks that ResourceTable keys each resource by page label, id and type. A lookup from another
 * page, of another type or with another id gives null; closing succeeds once; ids are not reused;
 * and close_all clears one page. Each page may hold up to max_per_webview entries, counted
 * separately for each page.
 */
#include "shell/resource_table.h"

#include <gtest/gtest.h>

#include <string>

namespace sorn::shell {
namespace {

TEST(ResourceTable, APageReachesOnlyItsOwnResourcesOfTheRightKind) {
  ResourceTable table;
  auto text = table.add("main", std::make_shared<std::string>("open file"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*table.get<std::string>("main", *text), "open file");
  EXPECT_EQ(table.get<std::string>("other", *text), nullptr);
  EXPECT_EQ(table.get<int>("main", *text), nullptr);
  // The id one past the issued one was never handed out, so it finds nothing.
  EXPECT_EQ(table.get<std::string>("main", *text + 1), nullptr);

  EXPECT_FALSE(table.close("other", *text));
  EXPECT_TRUE(table.close("main", *text));
  EXPECT_FALSE(table.close("main", *text));
  EXPECT_EQ(table.get<std::string>("main", *text), nullptr);

  auto again = table.add("main", std::make_shared<int>(1));
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *text) << "ids are not reused";
  table.close_all("main");
  EXPECT_EQ(table.get<int>("main", *again), nullptr);
}

TEST(ResourceTable, APageHoldsABoundedNumber) {
  ResourceTable table;
  for (std::size_t i = 0; i < ResourceTable::max_per_webview; ++i) {
    ASSERT_TRUE(table.add("main", std::make_shared<int>(0)));
  }
  EXPECT_FALSE(table.add("main", std::make_shared<int>(0)));
  EXPECT_TRUE(table.add("other", std::make_shared<int>(0))) << "another page is not held back";
}

}  // namespace
}  // namespace sorn::shell
