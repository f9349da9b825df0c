#include "Platform/Threads/ProcessorCount.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
class ProcessorCountTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetProcessorCountOverride(0);
        unsetenv(kProcessorCountEnvironmentVariable);
    }
};

TEST_F(ProcessorCountTest, OverrideBeatsEnvironmentBeatsSystem)
{
    unsetenv(kProcessorCountEnvironmentVariable);
    EXPECT_EQ(GetProcessorCount(), GetOnlineProcessorCount());
    EXPECT_GE(GetOnlineProcessorCount(), 1);

    setenv(kProcessorCountEnvironmentVariable, "3", 1);
    EXPECT_EQ(GetProcessorCount(), 3);

    SetProcessorCountOverride(5);
    EXPECT_EQ(GetProcessorCount(), 5);

    SetProcessorCountOverride(0);
    EXPECT_EQ(GetProcessorCount(), 3);
    SetProcessorCountOverride(-4);
    EXPECT_EQ(GetProcessorCount(), 3);
}

TEST_F(ProcessorCountTest, InvalidEnvironmentValuesFallBackToTheSystemCount)
{
    for (const char* text : {"", "0", "-2", "abc", "4x", "99999999999999999999", "5000"})
    {
        setenv(kProcessorCountEnvironmentVariable, text, 1);
        EXPECT_EQ(GetProcessorCount(), GetOnlineProcessorCount()) << '"' << text << '"';
    }
}
}
