#include "Game/Ease/EaseUtil.h"

#include <cmath>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Platform/ManagedRuntime/Boxing.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
namespace
{
mr::String Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return mr::String::FromUtf8(text);
}
} // namespace

bool EaseUtil::HasCurve(EaseType type)
{
    if (type == EaseType::Linear)
        return true;
    Statics& statics = S();
    if (!statics.reportedTypes)
        statics.reportedTypes = mr::New<System::Collections::Generic::List<int32_t>>();
    const int32_t value = static_cast<int32_t>(type);
    if (!statics.reportedTypes->Contains(value))
    {
        statics.reportedTypes->Add(value);
        OndrelEngine::Debug::LogWarning(mr::Ref<mr::Object>(mr::String::Concat(u"EaseUtil: no curve for ease type "_ms,
            mr::String::FromUtf8(std::to_string(value).c_str()), u", the straight line is used"_ms)));
    }
    return false;
}

OndrelEngine::Vector2 EaseUtil::EaseVector2(EaseType type, OndrelEngine::Vector2 from, OndrelEngine::Vector2 to, float t)
{
    return OndrelEngine::Vector2(Evaluate(type, from.x, to.x, t), Evaluate(type, from.y, to.y, t));
}

OndrelEngine::Vector3 EaseUtil::EaseVector3(EaseType type, OndrelEngine::Vector3 from, OndrelEngine::Vector3 to, float t)
{
    return OndrelEngine::Vector3(Evaluate(type, from.x, to.x, t), Evaluate(type, from.y, to.y, t), Evaluate(type, from.z, to.z, t));
}

float EaseUtil::InverseEvaluate(EaseType type, float value)
{
    HasCurve(type);
    if (!(value >= 0.0f && value <= 1.0f))
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"EaseUtil: no curve time reaches the value "_ms, Number(value))));
    return OndrelEngine::Mathf::Clamp01(value);
}

mr::Ref<EaseUtil::ProgressSequence> EaseUtil::Progress(EaseType type, float rate, float start)
{
    return mr::New<ProgressSequence>(type, rate, start);
}

void EaseUtil::ProgressSequence::ctor(EaseType type, float sequenceRate, float sequenceStart)
{
    Base::ctor();
    easeType = static_cast<int32_t>(type);
    rate = sequenceRate;
    start = sequenceStart;
}

bool EaseUtil::ProgressSequence::MoveNext()
{
    const EaseType type = static_cast<EaseType>(easeType);
    if (phase == 2)
        return false;
    if (phase == 0)
    {
        if (!(std::isfinite(rate) && rate > 0.0f))
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(
                mr::String::Concat(u"EaseUtil: a progress sequence needs a finite rate above 0, not "_ms, Number(rate))));
            phase = 2;
            return false;
        }
        if (!(start >= 0.0f && start <= 1.0f))
        {
            OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(
                mr::String::Concat(u"EaseUtil: a progress sequence starts between 0 and 1, not at "_ms, Number(start))));
            phase = 2;
            return false;
        }
        progress = Evaluate(type, 0.0f, 1.0f, start);
        phase = 1;
    }
    if (finished)
    {
        phase = 2;
        return false;
    }
    float step = OndrelEngine::Time::get_deltaTime() * rate;
    if (progress + step > 1.0f)
    {
        step = 1.0f - progress;
        finished = true;
    }
    progress += step;
    current = Evaluate(type, 0.0f, 1.0f, progress);
    return true;
}

mr::Ref<System::Collections::Generic::IEnumerator<float>> EaseUtil::ProgressSequence::GetEnumeratorTyped()
{
    if (!handedOut && phase == 0)
    {
        handedOut = true;
        return mr::Ref<System::Collections::Generic::IEnumerator<float>>(this);
    }
    return mr::Ref<System::Collections::Generic::IEnumerator<float>>(
        mr::New<ProgressSequence>(static_cast<EaseType>(easeType), rate, start).get());
}
} // namespace Brelloq

MR_DESCRIBE_ENUM(Brelloq::EaseType, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseType").Value("Linear", Brelloq::EaseType::Linear);
}

MR_DESCRIBE(Brelloq::EaseUtil::ProgressSequence, c)
{
    using P = Brelloq::EaseUtil::ProgressSequence;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ProgressSequence").Sealed();
    c.Implements<System::Collections::Generic::IEnumerable<float>>();
    c.Implements<System::Collections::Generic::IEnumerator<float>>();
    c.Implements<System::Collections::IEnumerable>();
    c.Implements<System::Collections::IEnumerator>();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, easeType, mr::Private);
    MR_FIELD(c, rate, mr::Private);
    MR_FIELD(c, start, mr::Private);
    MR_FIELD(c, progress, mr::Private);
    MR_FIELD(c, current, mr::Private);
    MR_FIELD(c, finished, mr::Private);
    MR_FIELD(c, phase, mr::Private);
    MR_FIELD(c, handedOut, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The non-generic members first: virtual lookup of the non-generic interfaces finds them.
    c.Property("Current", c.template Method<&P::get_Current>("get_Current", mr::Public).Virtual().Info(), nullptr);
    c.template Method<&P::get_CurrentTyped>("get_Current", mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    c.template Method<&P::GetEnumerator>("GetEnumerator", mr::Public).Virtual();
    c.template Method<&P::GetEnumeratorTyped>("GetEnumerator", mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::EaseUtil, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseUtil").Nested<Brelloq::EaseUtil::ProgressSequence>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, reportedTypes, mr::Private);
    MR_STATIC_METHOD(c, Evaluate, mr::Public);
    MR_STATIC_METHOD(c, EaseVector2, mr::Public);
    MR_STATIC_METHOD(c, EaseVector3, mr::Public);
    MR_STATIC_METHOD(c, InverseEvaluate, mr::Public);
    MR_STATIC_METHOD(c, Progress, mr::Public);
    MR_STATIC_METHOD(c, HasCurve, mr::Public);
}
