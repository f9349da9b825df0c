// Feeds arbitrary bytes to the class library's GUID and date-time parsers (as UTF-8 and as raw
// UTF-16 units), to FromBinary, and to every decoder, also through a StreamReader with a tiny
// buffer. Only managed exceptions may come out; a GUID or date that parses must read back the
// same from its own text, and UTF-8 decoding must equal the decoding of the bytes in two parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Guid.h"
#include "Platform/ManagedRuntime/Corlib/IO/MemoryStream.h"
#include "Platform/ManagedRuntime/Corlib/IO/TextReader.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace {

void ManagedTextFuzzText(mr::String text)
{
    System::Guid g;
    if (System::Guid::TryParse(text, g)) {
        if (!(System::Guid::Parse(System::Guid::ToString(g, u"N"_ms)) == g))
            std::abort();
    }
    System::DateTime d;
    if (System::DateTime::TryParse(text, d)) {
        System::DateTime back = System::DateTime::Parse(System::DateTime::ToString(d, u"o"_ms));
        if (back.Ticks() != d.Ticks() && d.Kind() != System::DateTimeKind::Local)
            std::abort();
    }
    try {
        System::Text::Encoding::GetEncoding(text);
    } catch (const mr::MirrakExceptionWrapper&) {
    }
}

void ManagedTextFuzzBytes(const uint8_t* data, size_t size)
{
    mr::Array<uint8_t> bytes = mr::ByteArrayOf(data, size);
    System::Text::Encoding* utf8 = System::Text::Encoding::get_UTF8().get();
    mr::String whole = utf8->GetString(bytes);
    // Split where the decoder says a character is complete: the parts decode to the whole.
    size_t cut = size / 2;
    size_t ready = utf8->CompletePrefix(data, cut);
    std::u16string parts;
    utf8->Decode(data, ready, parts);
    utf8->Decode(data + ready, size - ready, parts);
    if (parts != whole.View())
        std::abort();
    // Encoding what was decoded gives well-formed UTF-8 that decodes to the same text.
    mr::String again = utf8->GetString(utf8->GetBytes(whole));
    if (!(again == whole))
        std::abort();
    for (const auto& encoding : {System::Text::Encoding::get_Unicode(), System::Text::Encoding::get_BigEndianUnicode(),
                                 System::Text::Encoding::get_ASCII(), System::Text::Encoding::get_Latin1()})
        encoding->GetBytes(encoding->GetString(bytes));
    auto stream = mr::New<System::IO::MemoryStream>(bytes, false);
    auto reader = mr::New<System::IO::StreamReader>(mr::Ref<System::IO::Stream>(stream), System::Text::Encoding::get_UTF8(), true, 1);
    while (reader->ReadLine()) {
    }
    if (size >= 8) {
        int64_t binary;
        std::memcpy(&binary, data, 8);
        try {
            System::DateTime::FromBinary(binary);
        } catch (const mr::MirrakExceptionWrapper&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size > 1 << 20)
        return 0;
    ManagedTextFuzzText(mr::String::FromUtf8(reinterpret_cast<const char*>(data), size));
    ManagedTextFuzzText(FuzzBytesAsUtf16(data, size));
    ManagedTextFuzzBytes(data, size);
    return 0;
}
