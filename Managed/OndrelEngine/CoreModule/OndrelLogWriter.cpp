// OndrelEngine.OndrelLogWriter's and ClassLibraryInitializer's members and descriptions.
#include "Managed/OndrelEngine/CoreModule/OndrelLogWriter.h"

#include "Platform/ManagedRuntime/Corlib/Console.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
void OndrelLogWriter::Init()
{
    System::Console::SetOut(mr::Ref<System::IO::TextWriter>(mr::New<OndrelLogWriter>()));
}

// Both Write overloads end here, so each write is one engine call.
void OndrelLogWriter::WriteStringToOndrelLog(mr::String s)
{
    MR_ICALL("OndrelEngine.OndrelLogWriter::WriteStringToOndrelLog(System.String)", void (*)(mr::String))(s);
}

void OndrelLogWriter::Write(char16_t value)
{
    // The character becomes a string of one UTF-16 unit. A character outside the basic plane,
    // written as two units, therefore reaches the engine as two separate strings.
    WriteStringToOndrelLog(mr::String::FromUtf16(&value, 1));
}

void ClassLibraryInitializer::Init()
{
    OndrelLogWriter::Init();
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::OndrelLogWriter, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OndrelLogWriter");
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Init, mr::Public);
    MR_STATIC_METHOD(c, WriteStringToOndrelLog, mr::Private);
}

MR_DESCRIBE(OndrelEngine::ClassLibraryInitializer, c)
{
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "ClassLibraryInitializer");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    // Described as private although public in C++. The engine finds it by this name, so renaming
    // it would leave the console output without its writer.
    MR_STATIC_METHOD(c, Init, mr::Private);
}
