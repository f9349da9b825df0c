// JsonCodec: reads JSON text into generic values and writes them back. An object becomes a
// dictionary from text to value (a later duplicate name overwrites), an array a list of values, a
// string a text, a number a boxed single-precision float, true and false boxed booleans, null
// nothing. The reader is lenient where the service's answers need it: a nested part that fails is
// kept as no value and reading goes on, text after the first value is ignored, and a "\u" escape
// is kept as its four characters between two marker texts. Nesting deeper than kMaxDepth fails
// at the position reached. The last decode's failure position and the text around it are kept
// for diagnostics. Class-wide operations on one shared state. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class JsonCodec : public mr::Object
{
    MR_CLASS(JsonCodec, mr::Object)
public:
    using Object = System::Collections::Generic::Dictionary<mr::String, mr::Ref<mr::Object>>;
    using Array = System::Collections::Generic::List<mr::Ref<mr::Object>>;

    // Token codes.
    enum Token : int32_t
    {
        kNone = 0,
        kObjectOpen = 1,
        kObjectClose = 2,
        kArrayOpen = 3,
        kArrayClose = 4,
        kColon = 5,
        kComma = 6,
        kString = 7,
        kNumber = 8,
        kTrue = 9,
        kFalse = 10,
        kNull = 11,
    };
    static constexpr int32_t kMaxDepth = 256;
    static constexpr int32_t kEncodeCapacity = 2000;
    // What a "\uXXXX" escape becomes: the four characters between these.
    static constexpr std::u16string_view kEscapeOpen = u"[U+";
    static constexpr std::u16string_view kEscapeClose = u"]";

    struct Statics
    {
        int32_t lastErrorIndex;
        mr::String lastDecoded;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().lastErrorIndex = -1; }
    void ctor() { Base::ctor(); }

    // The value, or null when text is null or not valid JSON.
    static mr::Ref<mr::Object> Decode(mr::String text);
    // JSON text; null when value holds something that cannot be written.
    static mr::String Encode(mr::Ref<mr::Object> value);
    static bool LastDecodeSuccessful() { return S().lastErrorIndex == -1; }
    static int32_t GetLastErrorIndex() { return S().lastErrorIndex; }
    // The text from 5 characters before the failure to 15 after it; empty after a success.
    static mr::String GetLastErrorSnippet();

    // The token at index of text (index unchanged), for the tests of the tokens.
    static int32_t PeekToken(std::u16string_view text, int32_t index);
};
} // namespace Brelloq
