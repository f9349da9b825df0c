/*
 * Writes and reads a small binary file that ties a list of assembly names to the class records of
 * the running executable. The writer stores a magic, a format version, a fingerprint hashed from
 * the described classes, and the length-prefixed names. Open maps such a file and accepts it only
 * if all of these check out against the expected fingerprint, then copies the names out for Lists
 * to search. Every failed check goes through Fail, which drops the mapping and the names and keeps
 * the reason in m_Error.
 */
#include "Platform/ManagedRuntime/MetadataFile.h"

#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mr {

namespace {

// Magic at 0, version at 4, fingerprint at 8, assembly count at 16; the name table starts at 20.
// Open reads at these fixed offsets, so a change here must be made in WriteMetadataFile and Open
// together, with a new version.
constexpr size_t kHeaderSize = 4 + 4 + 8 + 4;

void AppendU32(std::string& out, uint32_t v)
{
    // Lowest byte first whatever the host's byte order, matching ReadU32: 0x0102 is stored as 02
    // 01 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t ReadU32(const unsigned char* p)
{
    // Assembled byte by byte, so p needs no alignment; lengths after a name can start at any
    // offset.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t ReadU64(const unsigned char* p)
{
    return uint64_t(ReadU32(p)) | (uint64_t(ReadU32(p + 4)) << 32);
}

std::string TypeName(const ManagedType* t)
{
    if (!t || !t->m_Class)
        return "void";
    return t->m_Class->m_FullName + (t->m_ByRef ? "&" : "");
}

}  // namespace

// Builds a text dump of the described classes and hashes it. Names, sizes, field offsets, flags
// and signatures all enter the text, so changing any of them, or the dump's wording, makes
// existing files fail in Open. Classes whose description has not run are skipped, so the result is
// only comparable once pending descriptions are done.
uint64_t ComputeMetadataFingerprint()
{
    // Generic instances (with their definitions) and arrays are made on first use, so they
    // stay out of the dump.
    std::vector<ManagedClass*> classes;
    for (ManagedClass* k : ClassRegistry::Get().AllClasses())
        if (k->m_Described && !k->m_IsArray && !k->m_IsGenericInstance && !k->m_IsGenericDefinition)
            classes.push_back(k);
    auto imageName = [](const ManagedClass* k) { return k->m_Image ? k->m_Image->m_Name : std::string(); };
    // A fixed order by image, then full name, keeps the order in which the registry lists classes
    // out of the hash.
    std::sort(classes.begin(), classes.end(), [&](const ManagedClass* a, const ManagedClass* b) {
        std::string ia = imageName(a), ib = imageName(b);
        return ia != ib ? ia < ib : a->m_FullName < b->m_FullName;
    });
    std::string dump;
    for (const ManagedClass* k : classes) {
        dump += "class " + imageName(k) + " " + k->m_FullName + " : " + (k->m_Parent ? k->m_Parent->m_FullName : "-");
        dump += " " + std::to_string(k->m_TypeAttributes) + " " + std::to_string(k->m_TypeCode) + " " +
                std::to_string(k->m_InstanceSize) + " " + std::to_string(k->m_ValueSize) + "\n";
        for (const ManagedClass* i : k->m_Interfaces)
            dump += " implements " + i->m_FullName + "\n";
        for (const FieldInfo& f : k->m_Fields)
            dump += " field " + f.m_Name + " " + TypeName(f.m_Type) + " " + std::to_string(f.m_Offset) + " " +
                    std::to_string(f.m_Flags) + "\n";
        for (const MethodInfo& m : k->m_Methods) {
            dump += " method " + m.m_Name + "(";
            for (const ManagedType* p : m.m_Parameters)
                dump += TypeName(p) + ",";
            // Only the presence of an invoker is recorded, as its address could differ between
            // runs.
            dump += ") " + TypeName(m.m_Return) + " " + std::to_string(m.m_Flags) + (m.m_Invoker ? " code" : "") + "\n";
        }
    }
    return XXH64(dump.data(), dump.size(), 0);
}

bool WriteMetadataFile(const std::string& path, const std::vector<std::string>& assemblyNames)
{
    // Must come before the fingerprint, which counts only classes already described.
    RunPendingDescriptions();
    std::string bytes(kMetadataMagic, 4);
    AppendU32(bytes, kMetadataVersion);
    AppendU64(bytes, ComputeMetadataFingerprint());
    AppendU32(bytes, static_cast<uint32_t>(assemblyNames.size()));
    for (const std::string& name : assemblyNames) {
        // The length prefix marks where a name ends, so there is no terminator: a single name
        // "Core" makes a file of 20 + 4 + 4 = 28 bytes.
        AppendU32(bytes, static_cast<uint32_t>(name.size()));
        bytes += name;
    }
    std::error_code ec;
    std::filesystem::path target(path);
    // An error here is not checked; if the directory is still missing, fopen fails below and
    // reports it.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // Written beside the target and renamed over it at the end, so a failed write leaves an
    // earlier file at path as it was.
    std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        ReportError("Cannot write the metadata file '%s'", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes buffered data and can fail by itself; it stands first in the condition so
    // that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ReportError("Cannot write the metadata file '%s'", path.c_str());
        return false;
    }
    return true;
}

MetadataFile::~MetadataFile()
{
    Close();
}

void MetadataFile::Close()
{
    if (m_Data)
        munmap(m_Data, m_Size);
    m_Data = nullptr;
    m_Size = 0;
    m_Assemblies.clear();
}

bool MetadataFile::Fail(std::string reason)
{
    Close();
    m_Error = std::move(reason);
    return false;
}

bool MetadataFile::Open(const std::string& path, uint64_t expectedFingerprint)
{
    // Reopening drops the previous mapping and names first, so a failed Open leaves the object
    // empty, not with old contents.
    Close();
    m_Error.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail("The metadata file '" + path + "' is missing");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail("The metadata file '" + path + "' cannot be read");
    }
    size_t size = static_cast<size_t>(st.st_size);
    // Guarantees that the fixed header reads below stay inside the mapping, and that size - offset
    // starts without wrapping.
    if (size < kHeaderSize) {
        ::close(fd);
        return Fail("The metadata file '" + path + "' is too short (" + std::to_string(size) + " bytes)");
    }
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return Fail("The metadata file '" + path + "' cannot be mapped");
    // Stored before the content checks, so that from here on Fail unmaps the data.
    m_Data = data;
    m_Size = size;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (std::memcmp(p, kMetadataMagic, 4) != 0)
        return Fail("The file '" + path + "' is not a metadata file (bad magic)");
    uint32_t version = ReadU32(p + 4);
    if (version != kMetadataVersion)
        return Fail("The metadata file '" + path + "' has format version " + std::to_string(version) + ", expected " +
                    std::to_string(kMetadataVersion));
    uint64_t fingerprint = ReadU64(p + 8);
    if (fingerprint != expectedFingerprint) {
        char text[96];
        std::snprintf(text, sizeof(text), " (file %016llx, executable %016llx)", static_cast<unsigned long long>(fingerprint),
                      static_cast<unsigned long long>(expectedFingerprint));
        return Fail("The metadata file '" + path + "' was written for other class records" + text);
    }
    uint32_t count = ReadU32(p + 16);
    uint64_t offset = kHeaderSize;
    // Each entry needs at least its 4-byte length, so a count of 2 in a 24-byte file is refused: 8
    // > 4. The product is taken in 64 bits so that it cannot wrap.
    if (count > kMaxMetadataAssemblies || uint64_t(count) * 4 > size - offset)
        return Fail("The metadata file '" + path + "' lists more assemblies than it holds");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        // offset never passes size, so this unsigned difference is the number of bytes left;
        // comparing against it also avoids an overflow in offset + length.
        if (size - offset < 4)
            return Fail("The metadata file '" + path + "' is truncated in its assembly table");
        uint32_t length = ReadU32(p + offset);
        offset += 4;
        if (length > size - offset)
            return Fail("The metadata file '" + path + "' is truncated in its assembly table");
        names.emplace_back(reinterpret_cast<const char*>(p + offset), length);
        offset += length;
    }
    // Set only once the whole table has been read, so a truncated file never leaves a partial
    // list.
    m_Assemblies = std::move(names);
    return true;
}

bool MetadataFile::Lists(const std::string& assemblyName) const
{
    // Exact, case-sensitive match by linear search; with no file open the list is empty and the
    // answer is false.
    return std::find(m_Assemblies.begin(), m_Assemblies.end(), assemblyName) != m_Assemblies.end();
}

}  // namespace mr
