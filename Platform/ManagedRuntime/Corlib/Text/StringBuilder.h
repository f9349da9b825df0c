// System.Text.StringBuilder: a growable UTF-16 text in a pointer-free managed char array. Growth
// past the string limit throws OutOfMemoryException; positions outside the text throw
// ArgumentOutOfRangeException. One builder is used by one thread at a time.
#pragma once

#include "Platform/ManagedRuntime/Corlib/Decimal.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

namespace System::Text {

class StringBuilder : public mr::Object {
    MR_CLASS(StringBuilder, mr::Object)
public:
    static constexpr int32_t kDefaultCapacity = 16;

    mr::Array<char16_t> m_ChunkChars;  // the units; only the first m_ChunkLength are text
    int32_t m_ChunkLength;

    void ctor();
    void ctor(int32_t capacity);
    void ctor(mr::String value);
    void ctor(mr::String value, int32_t capacity);

    mr::Ref<StringBuilder> Append(mr::String value);
    mr::Ref<StringBuilder> Append(mr::String value, int32_t start, int32_t count);
    mr::Ref<StringBuilder> Append(char16_t value);
    mr::Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
    mr::Ref<StringBuilder> Append(mr::Array<char16_t> value);
    mr::Ref<StringBuilder> Append(bool value);
    mr::Ref<StringBuilder> Append(int32_t value);
    mr::Ref<StringBuilder> Append(uint32_t value);
    mr::Ref<StringBuilder> Append(int64_t value);
    mr::Ref<StringBuilder> Append(uint64_t value);
    mr::Ref<StringBuilder> Append(float value);
    mr::Ref<StringBuilder> Append(double value);
    mr::Ref<StringBuilder> Append(Decimal value);
    mr::Ref<StringBuilder> Append(mr::Ref<mr::Object> value);  // its ToString(); null appends nothing
    mr::Ref<StringBuilder> AppendLine();                       // "\n", the platform's line end
    mr::Ref<StringBuilder> AppendLine(mr::String value);

    // Composite formatting, as String.Format.
    mr::Ref<StringBuilder> AppendFormat(mr::String format, mr::Array<mr::Ref<mr::Object>> args);
    mr::Ref<StringBuilder> AppendFormat(mr::Ref<IFormatProvider> provider, mr::String format, mr::Array<mr::Ref<mr::Object>> args);
    template <class... A> mr::Ref<StringBuilder> AppendFormat(mr::String format, const A&... args)
    {
        const mr::FormatArgument list[] = {mr::MakeFormatArgument(args)..., mr::FormatArgument()};
        return AppendFormatArguments(nullptr, format, list, static_cast<int32_t>(sizeof...(A)));
    }
    mr::Ref<StringBuilder> AppendFormatArguments(mr::Ref<IFormatProvider> provider, mr::String format, const mr::FormatArgument* args,
                                                 int32_t count);

    mr::Ref<StringBuilder> Insert(int32_t index, mr::String value);
    mr::Ref<StringBuilder> Insert(int32_t index, char16_t value);
    mr::Ref<StringBuilder> Insert(int32_t index, mr::Ref<mr::Object> value);
    mr::Ref<StringBuilder> Remove(int32_t start, int32_t length);
    // Ordinal replacement over the whole text or the range [start, start + count).
    mr::Ref<StringBuilder> Replace(mr::String oldValue, mr::String newValue);
    mr::Ref<StringBuilder> Replace(mr::String oldValue, mr::String newValue, int32_t start, int32_t count);
    mr::Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar);
    mr::Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar, int32_t start, int32_t count);
    mr::Ref<StringBuilder> Clear();

    int32_t get_Length() { return m_ChunkLength; }
    void set_Length(int32_t value);  // shorter truncates; longer pads with U+0000
    int32_t get_Capacity() { return m_ChunkChars.get_Length(); }
    void set_Capacity(int32_t value);  // below the length: ArgumentOutOfRangeException
    int32_t get_MaxCapacity() { return mr::kMaxStringLength; }
    int32_t EnsureCapacity(int32_t capacity);
    char16_t get_Chars(int32_t index);
    void set_Chars(int32_t index, char16_t value);

    mr::String ToString() override;
    mr::String ToString(int32_t start, int32_t length);

    std::u16string_view View() const;

private:
    // Room for `extra` more units; OutOfMemoryException past the string limit.
    char16_t* Reserve(int64_t extra);
    void AppendUnits(const char16_t* units, size_t count);
    void InsertUnits(int32_t index, const char16_t* units, size_t count);
};

}  // namespace System::Text
