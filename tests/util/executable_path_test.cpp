#include "util/executable_path.h"

#include <gtest/gtest.h>

#include "platform/system.h"

namespace {

TEST(ExecutablePath, PathAndDirectoryOfTheRunningTest)
{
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

struct RemoveCase {
    std::wstring path;
    HRESULT result;
    std::wstring after;
};

class RemoveFileSpecTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveFileSpecTest, RemovesTheLastElementAndKeepsARoot)
{
    const RemoveCase& c = GetParam();
    std::wstring text = c.path;
    // As GetExecutableDirectory calls it: the length as the buffer size.
    EXPECT_EQ(PathCchRemoveFileSpec(text.data(), text.size()), c.result);
    EXPECT_EQ(std::wstring(text.c_str()), c.after);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Paths, RemoveFileSpecTest,
                         testing::Values(RemoveCase{L"C:\\Tools\\prog.exe", S_OK, L"C:\\Tools"},
                                         RemoveCase{L"C:\\prog.exe", S_OK, L"C:\\"},
                                         RemoveCase{L"C:\\", S_FALSE, L"C:\\"}));
#else
INSTANTIATE_TEST_SUITE_P(Paths, RemoveFileSpecTest,
                         testing::Values(RemoveCase{L"/opt/tools/prog", S_OK, L"/opt/tools"},
                                         RemoveCase{L"/prog", S_OK, L"/"},
                                         RemoveCase{L"/", S_FALSE, L"/"}));
#endif

}  // namespace
