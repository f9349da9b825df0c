#include "Game/Services/DebugTools.h"

#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace Brelloq
{
void DebugTools::AssertTrue(bool condition, mr::Ref<OndrelEngine::Object> context)
{
    if (!condition)
        OndrelEngine::Debug::LogError(u"DebugTools: an assertion failed"_ms, context);
}

bool DebugTools::LogIfWatched(mr::String message, mr::Ref<OndrelEngine::Object> context)
{
    if (!OndrelEngine::Object::op_Implicit(context) || context->GetInstanceID() != kWatchedInstanceId)
        return false;
    if (!mr::String::IsNullOrEmpty(message))
        OndrelEngine::Debug::Log(message, context);
    return true;
}

void DebugTools::DrawRay(OndrelEngine::Ray ray, OndrelEngine::Color colour, float duration, bool depthTest)
{
    OndrelEngine::Debug::DrawRay(ray.get_origin(), ray.get_direction(), colour, duration, depthTest);
}

void DebugTools::LogLong(mr::String text)
{
    if (!text)
        text = u""_ms;
    const int32_t length = text.get_Length();
    if (length <= kLongTextChunk)
    {
        OndrelEngine::Debug::Log(text);
        return;
    }
    OndrelEngine::Debug::Log(mr::String::Format(u"Long text of {0} characters"_ms, length));
    OndrelEngine::Debug::Log(mr::String::Concat(u"First: "_ms, text.Substring(0, kLongTextChunk)));
    OndrelEngine::Debug::Log(mr::String::Concat(u"Last: "_ms, text.Substring(length - kLongTextChunk, kLongTextChunk)));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::DebugTools, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "DebugTools");
    MR_FIELD(c, enabled, mr::Private);
    MR_STATIC_FIELD(c, installed, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, AssertTrue, mr::Public);
    MR_STATIC_METHOD(c, LogIfWatched, mr::Public);
    MR_STATIC_METHOD(c, DrawRay, mr::Public);
    MR_STATIC_METHOD(c, LogError, mr::Public);
    MR_STATIC_METHOD(c, Log, mr::Public);
    MR_STATIC_METHOD(c, LogLong, mr::Public);
}
