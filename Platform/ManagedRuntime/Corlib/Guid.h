// System.Guid: a 128-bit identifier in the managed layout (a 32-bit, two 16-bit and eight byte
// fields). NewGuid makes random version-4 identifiers from the kernel's random source; texts are
// "D" (8-4-4-4-12 lower-case digits), "N" (32 digits), and, for parsing, "B" ({D}) and "P" ((D)).
// A plain value: any thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"

#include <string_view>

namespace System {

struct Guid {
    int32_t _a = 0;
    int16_t _b = 0;
    int16_t _c = 0;
    uint8_t _d = 0, _e = 0, _f = 0, _g = 0, _h = 0, _i = 0, _j = 0, _k = 0;

    static Guid Empty() { return Guid(); }
    // The kernel's random bytes with the version (4) and variant (10xx) bits set; a failing source
    // throws ExecutionEngineException rather than handing out a predictable identifier.
    static Guid NewGuid();
    // new Guid(byte[16]) in the managed byte order (the first three fields little-endian).
    static Guid FromBytes(const uint8_t bytes[16]);
    static void ConstructFromText(Guid& self, mr::String text);  // new Guid(string), as Parse
    static void ConstructFromBytes(Guid& self, mr::Array<uint8_t> bytes);  // 16 bytes, else ArgumentException
    mr::Array<uint8_t> ToByteArray() const;

    // D, N, B or P form, either letter case, surrounding blanks allowed. null: ArgumentNullException;
    // anything else: FormatException. TryParse never throws.
    static Guid Parse(mr::String text);
    static bool TryParse(mr::String text, Guid& result);
    static bool TryParseText(std::u16string_view text, Guid& result);

    static mr::String ToString(Guid self);  // "D"
    // "D", "N", null or "" (D); others: FormatException. The provider is not consulted.
    static mr::String ToString(Guid self, mr::String format);
    static mr::String ToString(Guid self, mr::String format, mr::Ref<IFormatProvider> provider);

    static bool Equals(Guid self, Guid other) { return self == other; }
    static bool Equals(Guid self, mr::Ref<mr::Object> other);
    static int32_t GetHashCode(Guid self);
    static int32_t CompareTo(Guid self, Guid other);
    static int32_t CompareTo(Guid self, mr::Ref<mr::Object> other);  // null: 1; not a Guid: ArgumentException
    static bool op_Equality(Guid a, Guid b) { return a == b; }
    static bool op_Inequality(Guid a, Guid b) { return !(a == b); }

    friend bool operator==(const Guid& a, const Guid& b);
};

}  // namespace System
