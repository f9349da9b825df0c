/*
 * Checks the conversions between managed UTF-16 strings and native UTF-8 text, and the helpers for
 * managed arrays. Strings are built from raw UTF-16 units or from bytes, converted, and compared
 * with bytes worked out by the test, including null, empty and malformed input. Array tests write
 * through one access path and read through another, so both must agree on the element layout.
 */
#include "Runtime/Mono/ScriptingStrings.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
// Takes UTF-16 units as they are, which lets a test build strings with unpaired surrogates.
ScriptingStringPtr FromUnits(const std::u16string& units)
{
    return mr::String::FromUtf16(units.data(), units.size()).get();
}
} // namespace

TEST(ScriptingStrings, ConversionOnTheStackAndFromTheTemporaryAllocatorAgree)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    // Lengths 498 to 501 step one unit at a time around 500, where an off-by-one in a buffer size
    // would show; 1 and 4000 lie far to either side.
    for (int32_t length : {1, 498, 499, 500, 501, 4000})
    {
        std::u16string units;
        std::string expected;
        for (int32_t i = 0; i < length; ++i)
        {
            // Every third unit takes two bytes in UTF-8 and the others one, so byte and unit
            // counts differ: length 4 gives 2 + 1 + 1 + 2 = 6 bytes.
            units += i % 3 == 0 ? u'\u00e9' : static_cast<char16_t>(u'a' + i % 26);
            expected += i % 3 == 0 ? "\xc3\xa9" : std::string(1, static_cast<char>('a' + i % 26));
        }
        const core::string converted = Scripting::StringToCoreString(FromUnits(units));
        EXPECT_EQ(std::string(converted.c_str(), converted.size()), expected) << length;
        EXPECT_EQ(converted.get_memory_label().identifier, kMemString.identifier);
        EXPECT_EQ(ScriptingString(FromUnits(units)).ToCoreString(), converted);
    }
}

TEST(ScriptingStrings, NullEmptySurrogatesAndInvalidText)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    BaseAllocator* strings = GetMemoryManager().GetAllocator(kMemString);
    // A null string must convert without allocating under this label. Without an allocator for the
    // label the count cannot be read, and that check is skipped.
    const int before = strings != nullptr ? strings->GetNumberOfAllocations() : 0;
    const core::string fromNull = Scripting::StringToCoreString(nullptr);
    EXPECT_TRUE(fromNull.empty());
    EXPECT_EQ(fromNull.get_memory_label().identifier, kMemString.identifier);
    if (strings != nullptr)
    {
        EXPECT_EQ(strings->GetNumberOfAllocations(), before);
    }
    EXPECT_EQ(ScriptingString(nullptr).Length(), 0);
    EXPECT_TRUE(Scripting::StringToCoreString(Scripting::NewString("")).empty());

    const struct
    {
        std::u16string units;
        std::string utf8;
    } cases[] = {
        {u"\U0001F600", "\xf0\x9f\x98\x80"}, // a pair: four bytes
        {std::u16string(1, u'\xd83d') + u"x", "\xed\xa0\xbdx"}, // an unpaired high surrogate: its own three bytes
        {u"x" + std::u16string(1, u'\xdc00'), "x\xed\xb0\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(Scripting::StringToCoreString(FromUnits(c.units)).c_str()), c.utf8);

    // Invalid UTF-8 becomes U+FFFD; a byte count is honoured; null text is a null string.
    ScriptingStringPtr invalid = Scripting::NewString("a\xff" "b");
    // The single bad byte becomes a single unit, so the length stays 3. The literal above is split
    // because a 'b' right after \xff would be read as part of the hex escape.
    ASSERT_EQ(Scripting::GetStringLength(invalid), 3);
    EXPECT_EQ(Scripting::GetStringChars(invalid)[1], u'\xfffd');
    EXPECT_EQ(Scripting::GetStringLength(Scripting::NewStringWithLength("abcdef", 3)), 3);
    EXPECT_EQ(Scripting::NewString(nullptr), nullptr);
    // The null check comes before the count: a length of 3 with no text gives null too.
    EXPECT_EQ(Scripting::NewStringWithLength(nullptr, 3), nullptr);
}

TEST(ScriptingStrings, ArrayElementsAndClasses)
{
    ASSERT_TRUE(ScriptingTestHarness::EnsureRuntime());
    ScriptingClassPtr int32Class = mirrak_class_from_name(mirrak_get_corlib(), "System", "Int32");
    ScriptingClassPtr stringClass = mirrak_class_from_name(mirrak_get_corlib(), "System", "String");
    ScriptingArrayPtr numbers = Scripting::NewArray(int32Class, 4, 5);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(Scripting::GetArrayLength(numbers), 5u);
    // Element i holds i * 10, written through an address computed with element size 4. The typed
    // view must then find 30 at index 3, which fails if the two disagree on the stride.
    for (size_t i = 0; i < 5; ++i)
        *static_cast<int32_t*>(Scripting::GetArrayElementAddress(numbers, i, 4)) = static_cast<int32_t>(i * 10);
    EXPECT_EQ(mr::Array<int32_t>(numbers)[3], 30);

    // Elements are references, hence size 8. Only index 1 is stored, and index 0 must stay null.
    ScriptingArrayPtr texts = Scripting::NewArray(stringClass, 8, 2);
    ScriptingStringPtr hello = Scripting::NewString("hello");
    Scripting::SetArrayElement(texts, 1, hello);
    EXPECT_EQ(*Scripting::GetArrayElementPtr(texts, 1), hello);
    EXPECT_EQ(*Scripting::GetArrayElementPtr(texts, 0), nullptr);

    ScriptingClassPtr arrayClass = Scripting::GetArrayClass(int32Class, 1);
    EXPECT_EQ(Scripting::GetArrayElementSize(arrayClass), 4);
    EXPECT_EQ(Scripting::GetArrayElementSize(Scripting::GetArrayClass(stringClass, 1)), 8);
    EXPECT_EQ(Scripting::GetArrayLengthOrZero(nullptr), 0u);
    EXPECT_EQ(Scripting::GetArraySizeOrZero(nullptr), 0u);
    EXPECT_EQ(Scripting::NewArray(nullptr, 4, 1), nullptr);
}
