#include "Tests/Platform/ManagedRuntime/Fixture.h"
#include "Tests/Platform/ManagedRuntime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace FixtureNs;

TEST(ManagedStrings, Utf8AndUtf16ConversionTable)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::string back;  // UTF-8 of the managed string
    };
    const Case cases[] = {
        {"ascii", "Hello", u"Hello", "Hello"},
        {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC", "\xE2\x82\xAC"},
        {"four bytes (a pair)", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"invalid lead byte", "a\xFF" "b", u"a\uFFFDb", "a\xEF\xBF\xBD" "b"},
        {"stray continuation", "\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"truncated sequence", "\xE2\x82", u"\uFFFD", "\xEF\xBF\xBD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD", "\xEF\xBF\xBD"},
        {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mr::String s = mr::String::FromUtf8(c.utf8.data(), c.utf8.size());
        EXPECT_EQ(std::u16string(s.View()), c.utf16);
        EXPECT_EQ(mirrak_string_length(s.get()), static_cast<int32_t>(c.utf16.size()));
        EXPECT_EQ(s.ToUtf8(), c.back);
        EXPECT_EQ(s->m_Chars[s->m_Length], 0);  // zero-terminated
    }
    // An unpaired surrogate becomes its own 3-byte form; null gives "".
    const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
    EXPECT_EQ(mr::String::FromUtf16(lone, 4).ToUtf8(), "x\xED\xA0\x80y\xED\xB0\x80");
    EXPECT_EQ(mr::String().ToUtf8(), "");
    char* empty = mirrak_string_to_utf8(nullptr);
    EXPECT_STREQ(empty, "");
    free(empty);
    EXPECT_EQ(mirrak_string_new(nullptr), nullptr);
    EXPECT_EQ(mr::String(mirrak_string_new("abc")).ToUtf8(), "abc");
    EXPECT_EQ(mr::String(mirrak_string_new_len("abcdef", 2)).ToUtf8(), "ab");
}

TEST(ManagedStrings, LayoutLiteralsAndEquality)
{
    mr::String s = mr::String::FromUtf8("abc");
    const char* base = reinterpret_cast<const char*>(s.get());
    int32_t length;
    std::memcpy(&length, base + 16, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(base + 20)[2], u'c');
    EXPECT_EQ(mirrak_string_chars(s.get()), reinterpret_cast<const char16_t*>(base + 20));
    EXPECT_TRUE(mr::GcHeap::IsPointerFreeBlock(s.get()));

    auto literal = [] { return u"interned"_ms; };
    EXPECT_EQ(literal().get(), literal().get());  // one object per literal
    EXPECT_TRUE(literal() == mr::String::FromUtf8("interned"));
    EXPECT_FALSE(literal() == mr::String::FromUtf8("other"));
    EXPECT_EQ(literal()->GetHashCode(), mr::String::FromUtf8("interned")->GetHashCode());
    EXPECT_THROW(s.get_Chars(3), mr::MirrakExceptionWrapper);
    EXPECT_EQ(mr::New<FixtureTarget>()->ToString().ToUtf8(), "FixtureNs.FixtureTarget");
}

TEST(ManagedArrays, LayoutBoundsAndStoreChecks)
{
    mr::Array<int32_t> numbers = mr::Array<int32_t>::New(4);
    numbers[3] = 9;
    const char* base = reinterpret_cast<const char*>(numbers.get());
    uintptr_t length;
    std::memcpy(&length, base + 24, sizeof(length));
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(base + 32)[3], 9);
    EXPECT_EQ(numbers->GetClass(), mirrak_array_class_get(mr::ClassOf<int32_t>(), 1));  // one class per element class
    EXPECT_EQ(numbers->GetClass()->m_FullName, "System.Int32[]");
    EXPECT_EQ(mirrak_array_element_size(numbers->GetClass()), 4);
    EXPECT_TRUE(mr::GcHeap::IsPointerFreeBlock(numbers.get()));
    EXPECT_EQ(mirrak_array_class_get(mr::ClassOf<int32_t>(), 2), nullptr);

    struct Case {
        const char* name;
        std::function<void()> run;
        const char* exceptionClass;
        const char* message;
    };
    const Case cases[] = {
        {"negative length", [] { mr::Array<int32_t>::New(-1); }, "System.OverflowException", "Arithmetic operation resulted in an overflow."},
        {"index past the end", [&] { numbers[4]; }, "System.IndexOutOfRangeException", nullptr},
        {"negative index", [&] { numbers[-1]; }, "System.IndexOutOfRangeException", nullptr},
        {"unfitting store into a covariant array",
         [] {
             mr::Array<mr::String> strings = mr::Array<mr::String>::New(2);
             auto objects = mr::Array<mr::Ref<mr::Object>>::FromObject(strings.get());
             objects[0] = mr::Ref<mr::Object>(mr::New<FixtureTarget>());
         },
         "System.ArrayTypeMismatchException", nullptr},
        {"null array", [] { mr::Array<int32_t>().get_Length(); }, "System.NullReferenceException", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.run();
            ADD_FAILURE() << "no exception";
        } catch (const mr::MirrakExceptionWrapper& e) {
            EXPECT_EQ(e.Object()->GetClass()->m_FullName, c.exceptionClass);
            if (c.message) {
                EXPECT_EQ(e.Get()->get_Message().ToUtf8(), c.message);
            }
        }
    }

    // Fitting stores, and null, pass; run-time creation matches the C++ form.
    mr::Array<mr::Ref<mr::Object>> objects = mr::Array<mr::Ref<mr::Object>>::New(2);
    objects[0] = mr::Ref<mr::Object>(u"x"_ms);
    objects[1] = nullptr;
    EXPECT_EQ(objects[0].Get().ObjectStart(), (u"x"_ms).get());
    EXPECT_FALSE(mr::GcHeap::IsPointerFreeBlock(objects.get()));
    MirrakArray* points = mirrak_array_new(mr::ClassOf<FixturePoint>(), 3);
    EXPECT_EQ(mirrak_array_length(points), 3u);
    EXPECT_EQ(mirrak_array_element_size(points->GetClass()), static_cast<int32_t>(sizeof(FixturePoint)));
    EXPECT_TRUE(mr::GcHeap::IsPointerFreeBlock(points));  // a pointer-free value type

    mr::Ref<mr::Object> boxed = mr::Box(int32_t{77});
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(boxed.get()) + 16), 77);
    EXPECT_EQ(boxed->GetClass(), mr::ClassOf<int32_t>());
}
