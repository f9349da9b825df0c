// Feeds arbitrary bytes to the property-list reader (both stored forms); whatever it accepts is
// written back in the XML form and must read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PropertyListValue value;
    std::string error;
    if (!ParsePropertyList(data, size, value, error))
        return 0;
    std::string text;
    if (!WritePropertyListXML(value, text, error))
        return 0; // dates outside the years the XML form can hold
    PropertyListValue again;
    if (!ParsePropertyList(text.data(), text.size(), again, error) || !(again == value))
        std::abort();
    return 0;
}
