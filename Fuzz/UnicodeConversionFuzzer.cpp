// Decodes arbitrary bytes as UTF-8 and as UTF-16 into buffers that are sometimes too small.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/UnicodeConversion.h"

// Each input goes through the converters in both directions, and the counts and text they produce
// are dropped, so only a fault inside a call can end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // Ten ASCII bytes need 10 units but get 6, while nine bytes of three-byte characters need 3
    // and get 5.
    const size_t capacity = size / 2 + 1;
    std::vector<uint16_t> units(capacity);
    size_t count = 0;
    UTF8ToUTF16(text, size, units.data(), capacity, &count);
    std::vector<uint32_t> codeUnits(capacity);
    UTF8ToCodeUnits(text, size, codeUnits.data(), capacity, &count);

    // An odd last byte is dropped.
    std::vector<uint16_t> wide(size / 2);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // Units from U+0800 up, surrogates aside, take three bytes each, so four need 12 and get 9.
    std::vector<char> bytes(wide.size() * 2 + 1);
    UTF16ToUTF8(wide.data(), wide.size(), bytes.data(), bytes.size(), &count);
    core::string out;
    UTF16ToUTF8(wide.data(), wide.size(), out);
    return 0;
}
