// A library's table of functions is whole or empty: the C library's functions found and
// callable, and a missing library or a function it lacks giving no table at all.
#include "platform/settings/loaded_library.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using plat::LoadedLibrary;

constexpr const char* C_LIBRARY = "libc.so.6";

struct StringFunctions {
  std::size_t (*strlen)(const char*) = nullptr;
  int (*abs)(int) = nullptr;
};

TEST(LoadedLibrary, GivesCallableFunctionsOfTheLibrary) {
  const auto table =
      plat::load_functions<StringFunctions>(C_LIBRARY, [](LoadedLibrary& so, StringFunctions& t) {
        so.find("strlen", t.strlen);
        so.find("abs", t.abs);
      });
  ASSERT_NE(table.strlen, nullptr);
  ASSERT_NE(table.abs, nullptr);
  EXPECT_EQ(table.strlen("QUREL"), 5u);
  EXPECT_EQ(table.abs(-7), 7);
}

TEST(LoadedLibrary, OneMissingFunctionEmptiesTheWholeTable) {
  const auto table =
      plat::load_functions<StringFunctions>(C_LIBRARY, [](LoadedLibrary& so, StringFunctions& t) {
        so.find("strlen", t.strlen);
        so.find("qurel_no_such_function", t.abs);
      });
  EXPECT_EQ(table.strlen, nullptr);
  EXPECT_EQ(table.abs, nullptr);
}

TEST(LoadedLibrary, AMissingLibraryGivesAnEmptyTableWithoutLookingUp) {
  bool looked_up = false;
  const auto table = plat::load_functions<StringFunctions>(
      "libqurel-not-installed.so.1", [&](LoadedLibrary&, StringFunctions&) { looked_up = true; });
  EXPECT_FALSE(looked_up);
  EXPECT_EQ(table.strlen, nullptr);
  LoadedLibrary none("libqurel-not-installed.so.1");
  EXPECT_FALSE(none.loaded());
  EXPECT_FALSE(none.found_all());
}

}  // namespace
