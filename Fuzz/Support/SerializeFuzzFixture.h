// A class with one field of each kind the serialization transfers handle, read by the
// serialization fuzz targets, the input layout they share, the start-up of the readers and the
// copy of an input into blocks.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Console/Console.h"
#include "Runtime/Core/CommonString.h"
#include "Runtime/Core/String.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

struct FuzzInner
{
    SInt16 a = 0;
    core::string b;
    static const char* GetTypeString() { return "FuzzInner"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Align();
    }
};

struct FuzzFixture
{
    bool flag = false;
    UInt8 u8 = 0;
    SInt16 s16 = 0;
    SInt32 s32 = 0;
    UInt64 u64 = 0;
    float f = 0;
    double d = 0;
    core::string name;
    std::vector<std::string> names;
    std::vector<UInt32> words;
    std::vector<UInt8> bytes;
    std::vector<FuzzInner> inners;
    std::map<SInt32, core::string> map;
    std::vector<UInt8> typeless;
    StreamingInfo stream;
    SInt32 reference = 0;
    Vector3f position;
    Matrix4x4f matrix;
    BitField mask;

    static const char* GetTypeString() { return "FuzzFixture"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(u8, "u8");
        transfer.Align();
        transfer.Transfer(s16, "s16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f, "f");
        transfer.Transfer(d, "d");
        transfer.Transfer(name, "name");
        transfer.TransferStringVector(names);
        transfer.TransferUInt32Array(words);
        transfer.TransferByteArray(bytes);
        transfer.Align();
        transfer.Transfer(inners, "inners");
        transfer.Transfer(map, "map");
        unsigned size = static_cast<unsigned>(typeless.size());
        transfer.TransferTypeless(&size, "typeless");
        typeless.resize(size);
        transfer.TransferTypelessData(size, typeless.data());
        transfer.TransferStreamingInfo(stream);
        transfer.TransferPPtr(reference);
        transfer.Transfer(position, "position");
        transfer.Transfer(matrix, "matrix");
        transfer.Transfer(mask, "mask");
    }
};

// The start-up the readers run after: the memory manager's allocators and the common strings.
inline bool StartSerializationFuzzing()
{
    InitializeMemory();
    if (GetCommonStringTable() == nullptr)
        InitializeCommonStringTable();
    return true;
}

// Keeps the corruption messages of fuzz inputs off the console.
inline int SilentFuzzConsole(int, const char*, va_list)
{
    return 0;
}

// For the shader readers: the console silenced, and once per process the start-up above and the
// registries the records name into (property names, keywords, tags).
inline void StartShaderFuzzing()
{
    SetConsolePrintHook(&SilentFuzzConsole);
    static const bool s_Started = [] {
        StartSerializationFuzzing();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        return true;
    }();
    (void)s_Started;
}

// Input bytes copied into zero-padded blocks of one size (at least one block), as a memory
// cacher reads them.
struct FuzzBlocks
{
    FuzzBlocks(const uint8_t* data, size_t size, size_t blockSize)
    {
        for (size_t at = 0; at < size || at == 0; at += blockSize)
        {
            storage.emplace_back(blockSize, 0);
            if (at < size)
                std::memcpy(storage.back().data(), data + at, std::min(blockSize, size - at));
            blocks.push_back(storage.back().data());
        }
    }
    std::vector<std::vector<uint8_t>> storage;
    std::vector<uint8_t*> blocks;
};
