/*
 * Checks the order in which a handler chain asks its members and how it combines their answers.
 * Path and time queries end at the first member with a usable answer, starting from the last one
 * added, while enumeration collects records from all members. The two stubs return different
 * values so that each result shows who gave it.
 */
#include <string>

#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Tests/Runtime/VirtualFileSystem/StubHandler.h"

#include <gtest/gtest.h>

namespace
{
// A stub that rewrites paths and enumerates one record, so the chain's order shows.
class NamingHandler : public StubHandler
{
public:
    NamingHandler(const char* name, const char* absolutePrefix) : StubHandler("", name), m_AbsolutePrefix(absolutePrefix) {}
    // With an empty prefix the path comes back unchanged, which the chain takes as no answer and
    // moves on.
    core::string ToAbsolute(const char* path) override { return m_AbsolutePrefix.empty() ? core::string(path) : core::string(m_AbsolutePrefix.c_str()) + path; }
    bool Enumerate(FileSystemEntry&, FileEntryInfoList& list, bool, void*, uint32_t) override
    {
        std::strcpy(list.Append()->path, m_Name.c_str());
        // Only "First" returns true, and it is asked last, so the false from "Second" must neither
        // stop the walk nor decide the result.
        return m_Name == "First";
    }
    int64_t GetLastModified(FileSystemEntry&) override { return m_Name == "First" ? 1 : 2; }
    std::string m_AbsolutePrefix;
};

TEST(HandlerChainTest, MembersAreAskedFromTheLastToTheFirst)
{
    NamingHandler first("First", "/first"), second("Second", "");
    HandlerChain chain;
    chain.AddHandler(&first);
    chain.AddHandler(&second);
    EXPECT_STREQ(chain.GetName(), "Chain");

    // The last member answers with the path unchanged, so the first member's answer wins.
    EXPECT_EQ(chain.ToAbsolute("x"), "/firstx");

    FileSystemEntry entry;
    // Binds the entry to the chain directly, so no mounting or lookup is involved.
    entry.SetForHandler("both", 4, &chain);
    EXPECT_EQ(entry.Handler(), &chain);
    EXPECT_EQ(entry.AccessorHandler(), &chain);
    EXPECT_FALSE(chain.Exists(entry));
    EXPECT_EQ(chain.GetLastModified(entry), 0) << "no member has the entry";
    first.m_ExistingPath = "both";
    second.m_ExistingPath = "both";
    EXPECT_TRUE(chain.Exists(entry));
    EXPECT_EQ(chain.GetLastModified(entry), 2) << "the last member that has it answers";

    FileEntryInfoList list;
    EXPECT_TRUE(chain.Enumerate(entry, list, false, nullptr, 0)) << "true when any member answered true";
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].path, "Second");
    EXPECT_STREQ(list[1].path, "First");

    // Starts at 5 to show that a read with no member open sets the count to 0.
    uint64_t n = 5;
    char buffer[4];
    EXPECT_FALSE(chain.Read(entry, 4, buffer, n));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(chain.Close(entry));
    EXPECT_FALSE(chain.IsReadOnly(entry));
    EXPECT_EQ(entry.Error(), kFileSystemErrorNotSupported);
}
}
