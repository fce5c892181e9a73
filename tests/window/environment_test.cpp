// The window host sets the software driver's thread count only where the
// user has not: a setting already in the environment stays.
#include "platform/environment.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string Read(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

TEST(SetEnvironmentDefaultTest, SetsAnUnsetNameAndKeepsOneAlreadySet) {
    SetEnvironmentDefault("OVIQUEL_TEST_DEFAULT", "2");
    EXPECT_EQ(Read("OVIQUEL_TEST_DEFAULT"), "2");
    SetEnvironmentDefault("OVIQUEL_TEST_DEFAULT", "7");
    EXPECT_EQ(Read("OVIQUEL_TEST_DEFAULT"), "2");
}

}  // namespace
