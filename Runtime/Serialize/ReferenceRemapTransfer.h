// Runs a class's transfer routine without any bytes: every object reference it visits goes to a
// functor with the meta flags in force, and, in write-back mode, the functor's answer replaces
// the reference. One visit of one object, on one thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

class GenerateIDFunctor
{
public:
    /// Returns the instance id to store for a reference visited under metaFlags.
    virtual SInt32 GenerateInstanceID(SInt32 instanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

class ReferenceRemapTransfer : public TransferBase
{
public:
    ReferenceRemapTransfer(TransferInstructionFlags flags, bool writeBack)
        : TransferBase(flags), m_MetaFlagStack(kMemTempAlloc), m_WriteBack(writeBack)
    {
        m_MetaFlagStack.reserve(4);
        m_MetaFlagStack.push_back(kNoTransferMetaFlags);
    }

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }
    bool IsWriteBack() const { return m_WriteBack; }
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }

    void PushMetaFlag(TransferMetaFlags flags)
    {
        m_CurrentMetaFlags |= flags;
        m_MetaFlagStack.push_back(m_CurrentMetaFlags);
    }
    void PopMetaFlag()
    {
        if (m_MetaFlagStack.size() > 1)
            m_MetaFlagStack.pop_back();
        m_CurrentMetaFlags = m_MetaFlagStack.back();
    }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        if constexpr (SerializeTraits<T>::kIsBasicType)
            return;
        if (metaFlags != kNoTransferMetaFlags)
            PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != kNoTransferMetaFlags)
            PopMetaFlag();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        Transfer(data, name, metaFlags);
    }

    template<class T>
    void TransferBasicData(T&) {}
    void Align() {}

    template<class TString>
    void TransferString(TString&) {}
    template<class TString>
    void TransferStringField(TString&) {}
    template<class TVector>
    void TransferStringVector(TVector&, const char* = nullptr) {}
    template<class TVector>
    void TransferUInt32Array(TVector&, const char* = nullptr) {}
    template<class TVector>
    void TransferByteArray(TVector&, const char* = nullptr) {}

    template<class TContainer>
    void TransferSTLStyleArray(TContainer& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        typedef typename TContainer::value_type Element;
        if constexpr (!SerializeTraits<Element>::kIsBasicType)
        {
            for (auto& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
    }
    template<class TMap>
    void TransferSTLStyleMap(TMap& data, TransferMetaFlags = kNoTransferMetaFlags)
    {
        // Keys are never references in this engine's maps; values are visited in place.
        for (auto& element : data)
            Transfer(element.second, "second");
    }

    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferStreamingInfo(StreamingInfo&, const char* = nullptr) {}

    /// One object reference: the functor sees it with the current meta flags.
    void TransferPPtr(SInt32& instanceID)
    {
        if (m_Functor == nullptr)
            return;
        const SInt32 remapped = m_Functor->GenerateInstanceID(instanceID, m_CurrentMetaFlags);
        if (m_WriteBack)
            instanceID = remapped;
    }

private:
    GenerateIDFunctor* m_Functor = nullptr;
    dynamic_array<TransferMetaFlags> m_MetaFlagStack;
    TransferMetaFlags m_CurrentMetaFlags = kNoTransferMetaFlags;
    bool m_WriteBack;
};
