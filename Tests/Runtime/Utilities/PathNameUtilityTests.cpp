/*
 * Pins how the path helpers treat slashes, dots, empty parts and null pointers. The one-argument
 * functions run through ExpectTable, which calls a function pointer for each pair of input and
 * expected text; joining and prefix replacement have their own tables. The helpers work on the
 * text alone, so none of the paths has to exist on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
struct UnaryCase
{
    const char* input;
    const char* expected;
};

// The function must take exactly one string, which is what lets the tests pass a helper by name.
// The input goes into the message because every failure is reported at the same line below.
void ExpectTable(core::string (*function)(const core::string&), std::initializer_list<UnaryCase> cases)
{
    for (const UnaryCase& c : cases)
        EXPECT_STREQ(function(core::string(c.input)).c_str(), c.expected) << "input '" << c.input << "'";
}

// DeleteLastPathNameComponent can also be given a set of separators, so this wrapper provides the
// one-argument form the table needs.
core::string DeleteLast(const core::string& path)
{
    return DeleteLastPathNameComponent(path);
}
}

TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    // At most one slash is dropped at the joint, so a// and /b give a//b and not a/b. An empty
    // side adds no slash.
    struct Case
    {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"}, {"a", "", "a"},
        {"a//", "/b", "a//b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(AppendPathName(core::string(c.a), core::string(c.b)).c_str(), c.expected) << c.a << " + " << c.b;
        // The overload for plain C strings must agree with the one above.
        EXPECT_STREQ(AppendPathName(c.a, c.b).c_str(), c.expected);
    }
    // A null pointer counts as an empty string.
    EXPECT_STREQ(AppendPathName(nullptr, "b").c_str(), "b");
}

TEST(PathNameUtility, Extensions)
{
    // Only a dot in the last component counts, so dir.x/file has no extension, while .hidden is
    // all extension.
    ExpectTable(GetPathNameExtension, {{".hidden", "hidden"}, {"a/b.tar.gz", "gz"}, {"dir.x/file", ""}, {"name", ""},
                                          {"a.", ""}, {"", ""}});
    ExpectTable(DeletePathNameExtension, {{"a.b/c", "a.b/c"}, {"a/b.c", "a/b"}, {"a/b.tar.gz", "a/b.tar"}, {"abc", "abc"},
                                             {"", ""}});
    EXPECT_STREQ(AppendPathNameExtension(core::string("a/b"), core::string("txt")).c_str(), "a/b.txt");
    // An empty extension adds no dot.
    EXPECT_STREQ(AppendPathNameExtension(core::string("a/b"), core::string()).c_str(), "a/b");
}

TEST(PathNameUtility, Components)
{
    // Slashes at the end are ignored, so a/b/c/ loses its c. A leading slash survives while a name
    // follows it, so /abc gives /, but / alone gives an empty string.
    ExpectTable(DeleteLast, {{"a/b/c", "a/b"}, {"a/b/c/", "a/b"}, {"a//b", "a"}, {"/abc", "/"}, {"abc", ""}, {"/", ""},
                                {"", ""}, {"///", ""}, {"//a", "/"}});
    // The second argument lists the characters that separate components, and the last one found
    // decides the cut.
    EXPECT_STREQ(DeleteLastPathNameComponent(core::string("a\\b/c"), "/\\").c_str(), "a\\b");
    EXPECT_STREQ(DeleteLastPathNameComponent(core::string("a\\b"), "/\\").c_str(), "a");
    // Here a slash at the end does count: a/b/ has an empty last component, although DeleteLast
    // removes b from it.
    ExpectTable(GetLastPathNameComponent, {{"a/b/", ""}, {"abc", "abc"}, {"a/b", "b"}, {"/", ""}, {"", ""}});
    ExpectTable(DeleteFirstPathNameComponent, {{"a/b/c", "b/c"}, {"abc", ""}, {"/a", "a"}});
    // One slash is removed only if something other than a slash follows, so / and //a stay as they
    // are.
    ExpectTable(StripLeadingSlash, {{"/a", "a"}, {"//a", "//a"}, {"/", "/"}, {"a", "a"}, {"", ""}});
}

TEST(PathNameUtility, SeparatorsAndPrefixes)
{
    // The conversion works in place, so the text must be a writable array and not a literal.
    char text[] = "a\\b\\c/d";
    ConvertSeparatorsToForwardSlash(text);
    EXPECT_STREQ(text, "a/b/c/d");
    // A null pointer is accepted and nothing happens.
    ConvertSeparatorsToForwardSlash(static_cast<char*>(nullptr));

    // The prefix may end in a slash or not; either way one slash joins the new prefix to the rest.
    // A path equal to the prefix becomes the new prefix without a slash at the end.
    struct Case
    {
        const char* path;
        const char* oldPrefix;
        const char* newPrefix;
        const char* expected;
    } cases[] = {
        {"C:\\data\\x.bin", "C:\\data", "/mnt", "/mnt/x.bin"},
        {"/old/x", "/old/", "/new", "/new/x"},
        {"/old", "/old", "/new", "/new"},
        // Not the prefix (or shorter than it): returned unchanged apart from its separators.
        {"/other\\x", "/old", "/new", "/other/x"},
        {"/o", "/old/longer", "/new", "/o"},
        {"", "/old", "/new", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ReplacePathPrefix(core::string(c.path), core::string(c.oldPrefix), core::string(c.newPrefix)).c_str(),
            c.expected) << c.path;
}

TEST(PathNameUtility, SplitStringByCharKeepsNonEmptyPieces)
{
    const char text[] = "//a/bc//d/";
    // The terminator is left out of the length, which then covers just the text.
    dynamic_array<core::string> pieces = SplitStringByChar(text, sizeof(text) - 1, '/');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_STREQ(pieces[0].c_str(), "a");
    EXPECT_STREQ(pieces[1].c_str(), "bc");
    EXPECT_STREQ(pieces[2].c_str(), "d");
    // The length bounds the scan: "bc" is cut to "b".
    EXPECT_EQ(SplitStringByChar(text, 5, '/').size(), 2u);
    // A null text gives no pieces, even with a length of 4.
    EXPECT_EQ(SplitStringByChar(nullptr, 4, '/').size(), 0u);
}

TEST(PathNameUtility, OverLongTextIsHandledWhole)
{
    // The path is long enough to show a fixed-size buffer cutting it. Removing the last component
    // also removes the slash, which leaves exactly 100,000 characters.
    std::string longPath(100000, 'a');
    longPath += "/b.ext";
    const core::string path(longPath.c_str());
    EXPECT_STREQ(GetPathNameExtension(path).c_str(), "ext");
    EXPECT_EQ(DeleteLastPathNameComponent(path).size(), 100000u);
    EXPECT_STREQ(GetLastPathNameComponent(path).c_str(), "b.ext");
}
