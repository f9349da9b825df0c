/*
 * Builds the engine's exception with a default or a given message, setting the result code after
 * the base constructor so that this class's code is the one that stays, and describes its three
 * constructors.
 */
#include "Managed/OndrelEngine/CoreModule/OndrelException.h"

namespace OndrelEngine
{
void OndrelException::ctor()
{
    Base::ctor(mr::String::FromUtf8("An engine error occurred."));
    set_HResult(kResult);
}

void OndrelException::ctor(mr::String message)
{
    Base::ctor(message);
    set_HResult(kResult);
}
} // namespace OndrelEngine

MR_DESCRIBE(OndrelEngine::OndrelException, c)
{
    using namespace System::Runtime::Serialization;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "OndrelException").Serializable();
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<SerializationInfo>, StreamingContext));
}
