#include "util/unicode.h"

#include <gtest/gtest.h>

namespace quillcast {
namespace {

TEST(Unicode, RoundTripsNonAsciiTextBetweenUtf8AndWide)
{
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    const std::wstring wide = toWide(utf8);
    EXPECT_EQ(wide, L"caf\u00E9 \u20AC \U0001F600");
    EXPECT_EQ(toUtf8(wide), utf8);
    EXPECT_EQ(pathToUtf8(pathFromUtf8(utf8)), utf8);
    EXPECT_TRUE(toUtf8(L"").empty());
}

} // namespace
} // namespace quillcast
