#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/String.h"

namespace
{
enum class State { Inline, Owned, External };

const char kLong[] = "a text long enough for the heap";    // 31 characters
const char kExternal[] = "external text that is referenced"; // never written

// One starting state per row: the operations must behave the same from each.
core::string Make(State state)
{
    core::string s;
    if (state == State::Inline)
        s.assign("short");
    else if (state == State::Owned)
        s.assign(kLong);
    else
        s.assign_external(kExternal);
    return s;
}
} // namespace

TEST(CoreString, LayoutAndInlineLimit)
{
    EXPECT_EQ(sizeof(core::string), 40u);
    core::string fifteen("123456789012345");
    EXPECT_TRUE(fifteen.is_inline());
    EXPECT_EQ(fifteen.capacity(), 15u);
    core::string sixteen("1234567890123456");
    EXPECT_TRUE(sixteen.owns_data());
    EXPECT_EQ(sixteen.capacity(), 16u);
    EXPECT_EQ(sixteen.get_memory_label().identifier, kMemString.identifier);
    EXPECT_EQ(sixteen.c_str()[16], 0);
}

TEST(CoreString, OperationsFromEveryState)
{
    struct Case
    {
        const char* name;
        void (*apply)(core::string&);
        std::string (*expected)(const std::string&);
    };
    const Case cases[] = {
        {"assign short", [](core::string& s) { s.assign("xy"); }, [](const std::string&) { return std::string("xy"); }},
        {"assign long", [](core::string& s) { s.assign(kLong); }, [](const std::string&) { return std::string(kLong); }},
        {"assign own suffix", [](core::string& s) { s.assign(s.c_str() + 2, 1000); },
            [](const std::string& o) { return o.substr(2); }},
        {"append self", [](core::string& s) { s.append(s); }, [](const std::string& o) { return o + o; }},
        {"append own middle", [](core::string& s) { s.append(s.c_str() + 1, 2); },
            [](const std::string& o) { return o + o.substr(1, 2); }},
        {"erase past end", [](core::string& s) { s.erase(3, 1000); }, [](const std::string& o) { return o.substr(0, 3); }},
        {"erase zero", [](core::string& s) { s.erase(1, 0); }, [](const std::string& o) { return o; }},
        {"erase beyond size", [](core::string& s) { s.erase(500, 2); }, [](const std::string& o) { return o; }},
        {"resize shorter", [](core::string& s) { s.resize(2); }, [](const std::string& o) { return o.substr(0, 2); }},
    };
    for (State state : {State::Inline, State::Owned, State::External})
    {
        for (const Case& c : cases)
        {
            core::string s = Make(state);
            const std::string original = s.c_str();
            c.apply(s);
            EXPECT_EQ(std::string(s.c_str(), s.size()), c.expected(original)) << c.name << " from state " << int(state);
            EXPECT_EQ(s.c_str()[s.size()], 0) << c.name;
            EXPECT_STREQ(kExternal, "external text that is referenced") << c.name;
        }
    }
}

TEST(CoreString, ExternalReferenceIsSharedAndNeverWritten)
{
    core::string ref;
    ref.assign_external(kExternal);
    EXPECT_TRUE(ref.is_external());
    EXPECT_EQ(ref.capacity(), ref.size());
    core::string copy(ref);
    EXPECT_TRUE(copy.is_external());
    EXPECT_EQ(copy.c_str(), kExternal);
    copy.append("!");
    EXPECT_FALSE(copy.is_external());
    EXPECT_EQ(copy, "external text that is referenced!");
    EXPECT_EQ(ref.c_str(), kExternal);
    copy.data()[0] = 'E';
    EXPECT_STREQ(kExternal, "external text that is referenced");

    core::string writable;
    writable.assign_external(kExternal);
    writable.data(); // mutable access makes an owned copy first
    EXPECT_TRUE(writable.owns_data());
    EXPECT_NE(writable.c_str(), kExternal);
}

TEST(CoreString, AppendDoublesAndReserveMovesBackInline)
{
    core::string s(kLong);
    const size_t start = s.capacity();
    s.append("x");
    EXPECT_EQ(s.capacity(), start * 2);
    s.erase(4);
    s.reserve(4);
    EXPECT_TRUE(s.is_inline());
    EXPECT_EQ(s, "a te");
}

TEST(CoreString, FindAndCompare)
{
    core::string s("abcabc");
    EXPECT_EQ(s.find("", 100, 0), 100u);
    EXPECT_EQ(s.find("bc"), 1u);
    EXPECT_EQ(s.find("bc", 2), 4u);
    EXPECT_EQ(s.find("abcabcd"), core::string::npos);
    EXPECT_EQ(s.find("c", 6), core::string::npos);

    EXPECT_TRUE(core::string("ab") < core::string("abc"));
    EXPECT_FALSE(core::string("abc") < core::string("ab"));
    const char high[] = {char(0xFF), 0};
    for (int b = 1; b < 0xFF; ++b)
    {
        const char low[] = {char(b), 0};
        EXPECT_TRUE(core::string(low) < core::string(high)) << b;
    }
    EXPECT_TRUE(core::string("abc") == core::string("abc"));
    EXPECT_FALSE(core::string("abc") == core::string("abd"));
}

TEST(CoreString, ConcatenationKeepsLabels)
{
    const MemLabelId test = kMemTest;
    core::string left("left ", test);
    core::string right(" right", kMemUtility);
    EXPECT_EQ((left + "x").get_memory_label().identifier, test.identifier);
    EXPECT_EQ((left + right).get_memory_label().identifier, test.identifier);
    EXPECT_EQ(("x" + right).get_memory_label().identifier, kMemUtility.identifier);
    EXPECT_EQ(left + right, "left  right");

    core::string assigned(kMemUtility);
    assigned = left;
    EXPECT_EQ(assigned.get_memory_label().identifier, kMemUtility.identifier);
    core::string sub(core::string("hello world"), 6, 100);
    EXPECT_EQ(sub, "world");
    EXPECT_EQ(ToLower(core::string("MiXeD \xC4")), "mixed \xC4");
}
