// OndrelEngine.OndrelLogWriter: the class library's console output sent to the engine console
// (installed by ClassLibraryInitializer.Init, which the engine calls by name at start-up), and
// ClassLibraryInitializer itself. Any attached thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/CoreModuleAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/IO/TextWriter.h"

namespace OndrelEngine
{
class OndrelLogWriter : public System::IO::TextWriter
{
    MR_CLASS(OndrelLogWriter, System::IO::TextWriter)
public:
    using Base::Write;
    void ctor() { Base::ctor(); }

    // Installs a new writer as the class library's console output.
    static void Init();
    static void WriteStringToOndrelLog(mr::String s);

    void Write(char16_t value) override;
    void Write(mr::String value) override { WriteStringToOndrelLog(value); }
    mr::Ref<System::Text::Encoding> get_Encoding() override { return System::Text::Encoding::get_UTF8(); }
};

class ClassLibraryInitializer : public mr::Object
{
    MR_CLASS(ClassLibraryInitializer, mr::Object)
public:
    // Called by the engine by name once the script assemblies are loaded.
    static void Init();
};
} // namespace OndrelEngine
