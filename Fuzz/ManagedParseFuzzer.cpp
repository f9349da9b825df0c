// Feeds arbitrary text to every parser of the class library (integers under several styles,
// floats, doubles, decimals, booleans, versions, enums, Base64) and to the composite format and
// number format parsers. The bytes are read as UTF-8 and again as raw UTF-16 units (unpaired
// surrogates, NULs). Only managed exceptions may come out; a double that parses must read back
// to the same bits from its "R" text.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/Corlib/Convert.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace {

using System::Globalization::NumberStyles;

template <class F> void ManagedParseFuzzTry(F&& f)
{
    try {
        f();
    } catch (const mr::MirrakExceptionWrapper&) {
    }
}

void ManagedParseFuzzOne(mr::String text)
{
    const NumberStyles styles[] = {NumberStyles::Integer, NumberStyles::HexNumber, NumberStyles::Float | NumberStyles::AllowThousands,
                                   NumberStyles::Any, NumberStyles::Currency};
    for (NumberStyles s : styles) {
        ManagedParseFuzzTry([&] { System::Int32::Parse(text, s); });
        ManagedParseFuzzTry([&] { System::UInt64::Parse(text, s); });
        ManagedParseFuzzTry([&] { System::Int16::Parse(text, s); });
        ManagedParseFuzzTry([&] { System::Byte::Parse(text, s); });
    }
    int64_t l = 0;
    System::Int64::TryParse(text, l);
    uint32_t u = 0;
    System::UInt32::TryParse(text, u);
    float f = 0;
    System::Single::TryParse(text, f);
    double d = 0;
    if (System::Double::TryParse(text, d) && d == d) {
        double back = System::Double::Parse(System::Double::ToString(d, u"R"_ms));
        if (std::bit_cast<uint64_t>(back) != std::bit_cast<uint64_t>(d))
            std::abort();
    }
    System::Decimal m;
    if (System::Decimal::TryParse(text, m))
        System::Decimal::ToString(m);
    bool b = false;
    System::Boolean::TryParse(text, b);
    mr::Ref<System::Version> v;
    System::Version::TryParse(text, v);
    mr::Ref<mr::Object> e;
    System::Enum::TryParse(mr::TypeOf<NumberStyles>(), text, true, e);
    ManagedParseFuzzTry([&] { System::Convert::FromBase64String(text); });
    // The text as a composite format and as number formats.
    ManagedParseFuzzTry([&] { mr::String::Format(text, 12, 2.5, u"x"_ms); });
    ManagedParseFuzzTry([&] { System::Int32::ToString(-1234, text); });
    ManagedParseFuzzTry([&] { System::Double::ToString(-1234.5678, text); });
    ManagedParseFuzzTry([&] { System::Decimal::ToString(System::Decimal(99), text); });
    ManagedParseFuzzTry([&] { mr::EnumToString(NumberStyles::Float); System::Enum::Format(mr::TypeOf<NumberStyles>(), mr::Box(NumberStyles::Any), text); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size > 1 << 20)
        return 0;
    ManagedParseFuzzOne(mr::String::FromUtf8(reinterpret_cast<const char*>(data), size));
    ManagedParseFuzzOne(FuzzBytesAsUtf16(data, size));
    return 0;
}
