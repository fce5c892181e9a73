#include "util/executable_path.h"

#include <gtest/gtest.h>

#include "platform/system.h"
#include "path_removal_cases.h"

namespace {

TEST(ExecutablePath, PathAndDirectoryOfTheRunningTest) {
    std::wstring path;
    const int32_t length = GetExecutablePath(path);
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), path.size());
    EXPECT_NE(path.find(L"util_tests"), std::wstring::npos);

    std::wstring directory;
    EXPECT_EQ(GetExecutableDirectory(directory), 0);
    EXPECT_EQ(path.substr(0, directory.size()), directory);
    EXPECT_GT(path.size(), directory.size() + 1);
    EXPECT_EQ(path.find(L"util_tests", directory.size()), directory.size() + 1);
}

class PathRemovalTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(PathRemovalTest, RemovesTheLastElementAndKeepsARoot) {
    const RemoveCase& c = GetParam();
    std::wstring text = c.path;
    // As GetExecutableDirectory calls it: the length as the buffer size.
    EXPECT_EQ(PathCchRemoveFileSpec(text.data(), text.size()), c.result);
    EXPECT_EQ(std::wstring(text.c_str()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathRemovalTest, testing::ValuesIn(PathRemovalCases()));

}  // namespace
