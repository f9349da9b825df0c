#pragma once
// The records an animation clip holds: rotation, Vector3, float and object-reference curves
// with their paths and targets, the generic binding table of the muscle clip and the events on
// the time line, with their stored forms. Plain values owned by their clip; written while the
// clip loads, read afterwards by the main thread and animation jobs.
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializeMathTypes.h"

/// Keys of the rotation and Vector3 curves: time, value, in-slope, out-slope, in that order.
template<class T>
struct VectorKeyframeSerializeTraits : ValueSerializeTraits<KeyframeTpl<T>>
{
    static const char* GetTypeString() { return "Keyframe"; }
    template<class TransferFunction>
    static void Transfer(KeyframeTpl<T>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.time, "time");
        transfer.Transfer(data.value, "value");
        transfer.Transfer(data.inSlope, "inSlope");
        transfer.Transfer(data.outSlope, "outSlope");
    }
};
template<>
struct SerializeTraits<KeyframeTpl<Quaternionf>> : VectorKeyframeSerializeTraits<Quaternionf>
{
};
template<>
struct SerializeTraits<KeyframeTpl<Vector3f>> : VectorKeyframeSerializeTraits<Vector3f>
{
};

/// The rotation and Vector3 forms of "AnimationCurve"; reading invalidates both caches.
template<class T>
struct VectorCurveSerializeTraits : ValueSerializeTraits<AnimationCurveTpl<T>>
{
    static constexpr size_t kMinimalByteSize = 16;
    static const char* GetTypeString() { return CommonString::k_AnimationCurve; }
    template<class TransferFunction>
    static void Transfer(AnimationCurveTpl<T>& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Curve, "m_Curve", kMetaInternalField);
        transfer.Align();
        transfer.Transfer(data.m_PreInfinity, "m_PreInfinity", kMetaInternalField);
        transfer.Transfer(data.m_PostInfinity, "m_PostInfinity", kMetaInternalField);
        transfer.Transfer(data.m_RotationOrder, "m_RotationOrder", kMetaInternalField);
        if (TransferFunction::IsReading())
            data.InvalidateCache();
    }
};
template<>
struct SerializeTraits<AnimationCurveQuat> : VectorCurveSerializeTraits<Quaternionf>
{
};
template<>
struct SerializeTraits<AnimationCurveVec3> : VectorCurveSerializeTraits<Vector3f>
{
};

/// A rotation or Vector3 curve with the transform path it animates.
template<class TCurve>
struct PathCurve
{
    PathCurve() : curve(kMemAnimation) {}
    TCurve curve;
    core::string path;
    /// The legacy animation's identity hash of the curve, 0 until first computed (not stored).
    mutable uint32_t legacyIdentityHash = 0;

    static constexpr size_t kMinimalStreamedByteSize = 20;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
        if (TransferFunction::IsReading())
            legacyIdentityHash = 0;
    }
};

struct QuaternionCurve : PathCurve<AnimationCurveQuat>
{
    static const char* GetTypeString() { return "QuaternionCurve"; }
};

struct Vector3Curve : PathCurve<AnimationCurveVec3>
{
    static const char* GetTypeString() { return "Vector3Curve"; }
};

/// What a float or object-reference curve animates: the attribute of the component of that
/// class (and script) on the transform path.
struct CurveTarget
{
    core::string attribute;
    core::string path;
    PersistentTypeReference classID;
    PPtr<MonoScript> script;
    /// The legacy animation's identity hash of the curve, 0 until first computed (not stored).
    mutable uint32_t legacyIdentityHash = 0;

    template<class TransferFunction>
    void TransferTarget(TransferFunction& transfer)
    {
        transfer.Transfer(attribute, "attribute");
        transfer.Align();
        transfer.Transfer(path, "path");
        transfer.Align();
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
        if (TransferFunction::IsReading())
            legacyIdentityHash = 0;
    }
};

struct FloatCurve : CurveTarget
{
    FloatCurve() : curve(kMemAnimation) {}
    AnimationCurve curve;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        TransferTarget(transfer);
    }
};

struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve : CurveTarget
{
    dynamic_array<PPtrKeyframe> curve{kMemAnimation};

    static const char* GetTypeString() { return "PPtrCurve"; }
    static constexpr size_t kMinimalStreamedByteSize = 28;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Align();
        TransferTarget(transfer);
    }
};

/// The stored form of a muscle clip value's target ("GenericBinding" version 2); the record
/// itself belongs to the binding code.
template<>
struct SerializeTraits<GenericBinding>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 24;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    static void Transfer(GenericBinding& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.path, "path");
        transfer.Transfer(data.attribute, "attribute");
        PPtr<Object> script(data.script);
        transfer.Transfer(script, "script");
        data.script = script.GetInstanceID();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Bindings stored before the identifier field named their target type as a record.
            PersistentTypeReference classID;
            transfer.Transfer(classID, "classID");
            data.typeID = classID.type != nullptr ? classID.type->persistentTypeID : -1;
        }
        else
        {
            transfer.Transfer(data.typeID, "typeID");
        }
        transfer.Transfer(data.customType, "customType");
        transfer.Transfer(data.isObjectReference, "isPPtrCurve");
        transfer.Align();
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Align();
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
        transfer.Align();
    }
};

/// An event on a clip's time line: the script method to call and its parameters.
struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    SInt32 intParameter = 0;
    SInt32 messageOptions = 0;

    static const char* GetTypeString() { return "AnimationEvent"; }
    static constexpr size_t kMinimalStreamedByteSize = 32;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Align();
        transfer.Transfer(data, "data");
        transfer.Align();
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
