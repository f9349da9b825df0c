// StringBuilder: appends of every kind, edits over ranges, length and capacity, growth limits.
#include "Platform/ManagedRuntime/Corlib/Text/StringBuilder.h"
#include "Tests/Platform/ManagedRuntime/Corlib/CorlibTestSupport.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using CorlibTests::Text;
using CorlibTests::Utf8;
using RuntimeTests::Raises;
using System::Text::StringBuilder;

// Drives a builder through chained calls, where each edit returns the builder and the next one
// works on its result. The text is read back through ToString as UTF-8 and compared whole, so a
// slip in one step shows at the next comparison. Order matters within a test: the range checks
// that close the second one rely on the length of 5 left by the edits before them.
std::string Built(const mr::Ref<StringBuilder>& b)
{
    return Utf8(b->ToString());
}

}  // namespace

TEST(StringBuilder, AppendsAndFormats)
{
    auto b = mr::New<StringBuilder>();
    b->Append(Text("ab"))->Append(u'c')->Append(u'-', 3)->Append(42)->Append(-7)->Append(true);
    b->Append(2.5)->Append(0.1f)->Append(int64_t(-9000000000))->Append(uint32_t(4000000000u));
    // A null string and a null object append nothing, so the boxed 3 directly follows "1.50",
    // which keeps its trailing zero.
    b->Append(System::Decimal::Parse(Text("1.50")))->Append(mr::String())->Append(mr::Ref<mr::Object>());
    b->Append(mr::Ref<mr::Object>(mr::Box(3)))->Append(Text("xyz"), 1, 2);
    EXPECT_EQ(Built(b), "abc---42-7True2.50.1-900000000040000000001.503yz");
    b->Clear()->AppendLine(Text("one"))->AppendLine();
    // Width -3 left-aligns 7 in three columns, X2 writes 255 as FF, and doubled braces come out
    // single.
    b->AppendFormat(u"{0,-3}|{1:X2}|{{}}"_ms, 7, 255);
    EXPECT_EQ(Built(b), "one\n\n7  |FF|{}");
    EXPECT_TRUE(Raises<System::FormatException>([&] { b->AppendFormat(u"{1}"_ms, 1); }));
    EXPECT_EQ(Built(b), "one\n\n7  |FF|{}");  // nothing appended by a failed format
    EXPECT_TRUE(Raises<System::ArgumentNullException>([&] { b->AppendFormat(mr::String(), 1); }));

    // Growth past the string limit fails before any allocation.
    EXPECT_TRUE(Raises<System::OutOfMemoryException>([&] { b->Append(u'x', std::numeric_limits<int32_t>::max()); }));
    EXPECT_TRUE(Raises<System::OutOfMemoryException>([&] { b->set_Length(std::numeric_limits<int32_t>::max()); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->Append(u'x', -1); }));
    // Start 1 plus count 2 makes 3, past the two units of the source text.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->Append(Text("ab"), 1, 2); }));
}

TEST(StringBuilder, EditsLengthAndCapacity)
{
    auto b = mr::New<StringBuilder>(Text("hello world"), 4);
    EXPECT_GE(b->get_Capacity(), 11);
    // C++17 evaluates the first Insert before the arguments of the second, so get_Length reads 12,
    // not 11, and '<' lands at the very end. Remove then drops the 'h'.
    b->Insert(0, Text(">"))->Insert(b->get_Length(), u'<')->Remove(1, 1);
    EXPECT_EQ(Built(b), ">ello world<");
    b->Insert(3, b->ToString(0, 3));  // text taken from the builder itself
    EXPECT_EQ(Built(b), ">el>ello world<");
    // The range covers ">el>e", so one 'l' becomes "LL". Matching is case-sensitive: the null
    // replacement deletes that "LL" and leaves the later "ll".
    b->Replace(Text("l"), Text("LL"), 0, 5)->Replace(u'o', u'0')->Replace(Text("LL"), mr::String());
    EXPECT_EQ(Built(b), ">e>ell0 w0rld<");
    b->Replace(u'0', u'o', 0, 3);
    EXPECT_EQ(Built(b), ">e>ell0 w0rld<");
    b->set_Chars(0, u'[');
    EXPECT_EQ(b->get_Chars(0), u'[');
    b->set_Length(3);
    EXPECT_EQ(Built(b), "[e>");
    // Growing the length pads with NUL units, so the expected view needs its explicit length of 5.
    b->set_Length(5);
    EXPECT_EQ(b->ToString().View(), std::u16string_view(u"[e>\0\0", 5));
    EXPECT_EQ(Utf8(b->ToString(1, 2)), "e>");
    b->set_Capacity(5);
    EXPECT_EQ(b->get_Capacity(), 5);

    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->set_Capacity(4); }));
    // Inserting at the length itself is allowed, as above; 6 is one past it.
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->Insert(6, u'x'); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->Remove(3, 3); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->ToString(4, 2); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([&] { b->Replace(u'a', u'b', 2, 4); }));
    EXPECT_TRUE(Raises<System::ArgumentException>([&] { b->Replace(Text(""), Text("x")); }));
    EXPECT_TRUE(Raises<System::IndexOutOfRangeException>([&] { b->get_Chars(5); }));
    EXPECT_TRUE(Raises<System::ArgumentOutOfRangeException>([] { mr::New<StringBuilder>(-1); }));
}
