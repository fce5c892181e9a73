/*
 * Checks the path functions against the running test binary, whose name must contain "util_tests",
 * and then the removal of a last element against the platform's own table of cases.
 */
#include "util/executable_path.h"

#include <gtest/gtest.h>

#include "path_removal_cases.h"
#include "platform/executable_file.h"

namespace {

TEST(ExecutablePath, PathAndDirectoryOfTheRunningTest) {
    std::string path;
    const int32_t length = GetExecutablePath(path);
    ASSERT_GT(length, 0);
    EXPECT_EQ(static_cast<size_t>(length), path.size());
    EXPECT_NE(path.find("util_tests"), std::string::npos);

    std::string directory;
    EXPECT_EQ(GetExecutableDirectory(directory), 0);
    EXPECT_EQ(path.substr(0, directory.size()), directory);
    // For "/opt/util_tests" the directory is "/opt", so index 4 holds the separator and the name
    // starts at 5.
    EXPECT_EQ(path[directory.size()], pathSeparator);
    EXPECT_EQ(path.find("util_tests", directory.size()), directory.size() + 1);
}

class PathRemovalTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(PathRemovalTest, RemovesTheLastElementAndKeepsARoot) {
    const RemoveCase& c = GetParam();
    std::string text = c.path;
    EXPECT_EQ(RemoveLastPathElement(text), c.result);
    EXPECT_EQ(text, c.after);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathRemovalTest, testing::ValuesIn(PathRemovalCases()));

}  // namespace
