// Feeds arbitrary bytes to the property-list reader (both stored forms); whatever it accepts is
// written in the XML form, which must read back and write again to the same text (dates are
// kept to the microsecond and clamped to the years the form holds, so values need not be equal).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetNSLogSink([](const char*) {}); // the warnings about clamped dates
    PropertyListValue value;
    std::string error;
    if (!ParsePropertyList(data, size, value, error))
        return 0;
    std::string text;
    if (!WritePropertyListXML(value, text, error))
        return 0; // values no stored form holds (text that fails IsPropertyListText)
    PropertyListValue again;
    std::string textAgain;
    if (!ParsePropertyList(text.data(), text.size(), again, error) || !WritePropertyListXML(again, textAgain, error) || textAgain != text)
        std::abort();
    return 0;
}
