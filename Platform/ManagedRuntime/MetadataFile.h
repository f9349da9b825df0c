// "global-metadata.dat": the deployment manifest of the compiled-in metadata. Magic "MRMD",
// version 1, the fingerprint of the class records, then the assembly names. Read at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mr {

inline constexpr char kMetadataMagic[4] = {'M', 'R', 'M', 'D'};
inline constexpr uint32_t kMetadataVersion = 1;
inline constexpr uint32_t kMaxMetadataAssemblies = 4096;
inline constexpr const char* kMetadataFileName = "global-metadata.dat";
inline constexpr const char* kMetadataFolderName = "Metadata";

// xxHash64 of a canonical dump of every compiled-in class record.
uint64_t ComputeMetadataFingerprint();

// Writes the file for this executable's records; false (with a logged reason) on failure.
bool WriteMetadataFile(const std::string& path, const std::vector<std::string>& assemblyNames);

// A memory-mapped metadata file.
class MetadataFile {
public:
    MetadataFile() = default;
    ~MetadataFile();
    MetadataFile(const MetadataFile&) = delete;
    MetadataFile& operator=(const MetadataFile&) = delete;

    // Maps and checks the file; false with the reason in Error() when it is missing, short,
    // foreign or its fingerprint differs from `expectedFingerprint`.
    bool Open(const std::string& path, uint64_t expectedFingerprint);
    void Close();
    bool IsOpen() const { return m_Data != nullptr; }
    const std::string& Error() const { return m_Error; }
    const std::vector<std::string>& AssemblyNames() const { return m_Assemblies; }
    bool Lists(const std::string& assemblyName) const;

private:
    bool Fail(std::string reason);
    void* m_Data = nullptr;
    size_t m_Size = 0;
    std::vector<std::string> m_Assemblies;
    std::string m_Error;
};

}  // namespace mr
