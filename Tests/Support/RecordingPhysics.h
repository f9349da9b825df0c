#pragma once
// A physics module interface that records the physics meshes asked for from baked bytes and hands
// back distinct fake handles. Published while it lives; the previous interface comes back after.
#include <cstdint>
#include <vector>

#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

class RecordingPhysics : public IPhysics
{
public:
    struct BakedCall
    {
        bool convex;
        std::vector<uint8_t> bytes;
    };

    RecordingPhysics() : m_Previous(GetIPhysics()) { SetIPhysics(this); }
    ~RecordingPhysics() { SetIPhysics(m_Previous); }
    RecordingPhysics(const RecordingPhysics&) = delete;
    RecordingPhysics& operator=(const RecordingPhysics&) = delete;

    void* CreateMeshFromBakedBytes(bool convex, const void* bytes, size_t length) override
    {
        const uint8_t* begin = static_cast<const uint8_t*>(bytes);
        bakedCalls.push_back({convex, std::vector<uint8_t>(begin, begin + length)});
        return &m_Handles[bakedCalls.size() % 8];
    }

    std::vector<BakedCall> bakedCalls;

private:
    IPhysics* m_Previous;
    char m_Handles[8] = {};
};
