// A stand-in for the platform's data assets: named byte blobs of the application's asset
// catalog. The asset named "ui/logo" is the file "ui/logo" under the bundle's asset folder.
// Any thread may load and read assets; the folder is set during start-up or by tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class DataAsset
{
public:
    // The platform offers data assets (always true here).
    static bool IsClassAvailable();
    // The asset's bytes, loaded at once; null when the catalog has no such asset. The caller
    // owns one reference. Names that would leave the asset folder are never found.
    static DataAsset* CreateWithName(const char* name);
    // True for a relative name with no ".." component: one that stays inside the asset folder.
    static bool IsContainedName(const char* name);

    void Retain();
    // Frees the asset with its last reference.
    void Release();

    uint64_t Length() const { return m_Length; }
    // Copies length bytes from location; the range must lie inside the data.
    void GetBytes(void* destination, uint64_t location, uint64_t length) const;

private:
    DataAsset(uint8_t* bytes, uint64_t length) : m_Bytes(bytes), m_Length(length), m_References(1) {}
    ~DataAsset();

    uint8_t* m_Bytes;
    uint64_t m_Length;
    std::atomic<int32_t> m_References;
};

// The asset folder: by default "Assets" in the bundle folder. Null or an over-long path returns
// to the default.
void SetDataAssetFolder(const char* path);
// Copies the folder into buffer (at most size - 1 characters); false when it does not fit.
bool GetDataAssetFolder(char* buffer, size_t size);
