// Feeds arbitrary text to the type-name parser and to Type.GetType (quiet, throwing and
// ignoring case), as serialized listener arguments and add-on type names reach them. Only
// managed exceptions may come out; a name that resolves must resolve again from its
// assembly-qualified name to the same type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Fuzz/Support/ManagedFuzzStart.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/Reflection/TypeNameParser.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace {

void TypeNameFuzzOne(std::string_view text)
{
    mr::ParsedTypeName parsed;
    if (mr::ParseTypeName(text, parsed))
        mr::ResolveTypeName(parsed, true);
    mr::String name = mr::String::FromUtf8(text.data(), text.size());
    mr::Ref<System::Type> type = System::Type::GetType(name);
    if (type && !type->get_IsByRef()) {
        mr::Ref<System::Type> again = System::Type::GetType(type->get_AssemblyQualifiedName());
        if (!(again == type))
            std::abort();
    }
    try {
        System::Type::GetType(name, true, true);
    } catch (const mr::MirrakExceptionWrapper&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartManagedRuntimeForFuzzing();
    if (size > 1 << 16)
        return 0;
    TypeNameFuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
