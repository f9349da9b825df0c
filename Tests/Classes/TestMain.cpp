// The shell tests' main: a child run of the shell when asked (see ShellTestSupport.h), else the tests.
#include <gtest/gtest.h>

#include "Tests/Classes/ShellTestSupport.h"

int main(int argc, char** argv)
{
    int status = 0;
    if (RunShellTestChildIfAsked(argc, argv, status))
        return status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
