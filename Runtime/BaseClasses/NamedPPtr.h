// NamedPPtr: an object reference whose stored type names a class by text ("PPtr<Texture2D>"),
// for references to classes whose C++ type the holder does not need. In memory the target's
// instance id; stored and resolved exactly as PPtr. Main thread for Dereference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"

// "PPtr<" + a class name + ">", built at compile time from the class name.
template<size_t N>
struct PPtrTypeName
{
    char text[N + 6] = {};
    constexpr PPtrTypeName(const char (&className)[N])
    {
        const char prefix[] = "PPtr<";
        for (size_t i = 0; i < 5; ++i)
            text[i] = prefix[i];
        for (size_t i = 0; i + 1 < N; ++i)
            text[5 + i] = className[i];
        text[N + 4] = '>';
    }
};

template<PPtrTypeName kName>
struct NamedPPtr
{
    int32_t instanceID = 0;

    // The live object, else the one the persistent manager loads; null when neither knows it.
    Object* Dereference() const { return PPtr<Object>(instanceID).Dereference(); }
    bool operator==(const NamedPPtr& other) const { return instanceID == other.instanceID; }

    static const char* GetTypeString() { return kName.text; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(instanceID);
    }
};

template<PPtrTypeName kName>
struct SerializeTraits<NamedPPtr<kName>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsContainer = false;
    static constexpr size_t kMinimalByteSize = 12;
    static const char* GetTypeString() { return NamedPPtr<kName>::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(NamedPPtr<kName>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
