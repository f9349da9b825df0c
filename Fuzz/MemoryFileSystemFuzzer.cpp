// Drives the memory file system with a stream of operations on outside paths: entry path rules
// (length limit, NUL, backslashes), node opens and closes, copies, moves, deletes, enumeration and
// reads and writes at any position. Nothing may crash, leak or hang.
#include <cstdint>
#include <cstring>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

namespace
{
// Interprets the input as a small program: each step takes an opcode byte and a slot byte, then
// whatever operands its case reads through CommandReader. The four file slots and the one memory
// file system persist across steps, so a file opened early can meet a later delete, move or copy
// of its path. An exhausted reader supplies zeros, so a step cut short by the end of input still
// runs.
class CommandReader
{
public:
    CommandReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Empty() const { return m_At >= m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    // The first byte is the most significant: 01 02 read with count 2 gives 258.
    uint64_t Bytes(int count)
    {
        uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | Byte();
        return value;
    }
    // A path: a 2-byte length, then up to that many bytes (fewer when the input ends).
    void Path(FileSystemEntry& entry, MemoryFileSystem& handler)
    {
        size_t length = static_cast<size_t>(Bytes(2));
        // Clamping to what is left keeps m_At from passing m_Size, so the subtraction cannot wrap
        // and the pointer below stays within the input.
        if (length > m_Size - (m_At < m_Size ? m_At : m_Size))
            length = m_Size - (m_At < m_Size ? m_At : m_Size);
        entry.SetForHandler(reinterpret_cast<const char*>(m_Data + m_At), length, &handler);
        m_At += length;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Positions stay small unless they lie beyond what a memory file may hold.
uint64_t Position(CommandReader& in)
{
    const uint64_t raw = in.Bytes(8);
    // The mask keeps the low 20 bits, at most 1048575, so accepted writes stay cheap while values
    // at or over the limit pass unchanged.
    return raw >= kMaxMemoryFileSize ? raw : raw & 0xFFFFF;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CommandReader in(data, size);
    MemoryFileSystem memory("mem:/");
    constexpr int kFiles = 4;
    FileAccessor files[kFiles];
    // A two-byte length reaches at most 65535, so it fits. Reads fill the same buffer that later
    // writes take their data from.
    static uint8_t buffer[1 << 16];

    for (int step = 0; step < 256 && !in.Empty(); ++step)
    {
        const uint8_t op = in.Byte();
        FileAccessor& file = files[in.Byte() % kFiles];
        FileSystemEntry a, b;
        uint64_t n = 0;
        switch (op % 14)
        {
            case 0: in.Path(a, memory); file.Open(a, static_cast<FileOpenMode>(in.Byte() % 5)); break;
            case 1: file.Close(); break;
            // The position is read in its own statement because argument evaluation order is
            // unspecified, and the input bytes must be consumed in a fixed order.
            case 2: { const uint64_t at = Position(in); file.WriteAt(at, in.Bytes(2), buffer, n); break; }
            case 3: { const uint64_t at = Position(in); file.ReadAt(at, in.Bytes(2), buffer, n); break; }
            // The offset skips Position, so negative and huge values reach Seek.
            case 4: file.Seek(static_cast<int64_t>(in.Bytes(8)), static_cast<FileSeekOrigin>(in.Byte() % 4)); break;
            case 5: in.Path(a, memory); memory.CreateFile(a); break;
            case 6: in.Path(a, memory); memory.CreateDirectory(a); break;
            case 7: in.Path(a, memory); memory.Delete(a, in.Byte() & 1); break;
            case 8: in.Path(a, memory); in.Path(b, memory); memory.Copy(a, b); break;
            case 9: in.Path(a, memory); in.Path(b, memory); memory.Move(a, b); break;
            case 10:
            {
                in.Path(a, memory);
                FileEntryInfoList list(kMemTempAlloc);
                memory.Enumerate(a, list, in.Byte() & 1, nullptr, in.Byte());
                break;
            }
            case 11: in.Path(a, memory); memory.SetFlags(a, in.Byte(), in.Byte()); memory.IsLocked(a); memory.Size(a); break;
            case 12:
            {
                // A slot without a handler has no path to look up, so the step does nothing.
                if (MemoryFileData* contents = file.Entry().Handler() ? memory.GetNodeData(file.Entry().Path()) : nullptr)
                {
                    void* bytes = nullptr;
                    contents->LockContents(bytes);
                    contents->UnlockContents(bytes);
                }
                break;
            }
            case 13:
            {
                // A caller's buffer wrapped without copying.
                uint8_t wrapped[64] = {};
                // Declared after the array it wraps, so it is destroyed first.
                FileAccessor view;
                view.Open(MakeMemoryFileEntry(kMemTempAlloc, static_cast<FileOpenMode>(in.Byte() % 4), wrapped, sizeof(wrapped), false), kFileOpenRead);
                const uint64_t at = Position(in);
                view.WriteAt(at, in.Byte(), buffer, n);
                view.ReadAt(at, in.Byte(), buffer, n);
                break;
            }
        }
    }
    // Slots still open after the last step are closed while the file system they refer to exists.
    for (FileAccessor& file : files)
        file.Close();
    return 0;
}
