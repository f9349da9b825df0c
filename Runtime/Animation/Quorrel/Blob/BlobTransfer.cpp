/*
 * Logs read faults, and packs and checks blob copies. Report calls find the innermost scope
 * through a thread-local pointer, so readers need not pass it along; without a scope they log
 * directly. Packing works on the writer's stack of open frames, and validation walks the finished
 * block in the same pre-order with a frontier that only moves forward.
 */
#include "Runtime/Animation/Quorrel/Blob/BlobTransfer.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace quorrel
{
namespace
{
thread_local BlobReadScope* t_CurrentBlobReadScope = nullptr;

void ZeroGrowBlob(dynamic_array<uint8_t>& output, size_t size)
{
    const size_t old = output.size();
    if (size <= old)
        return;
    output.resize_uninitialized(size);
    // Only the new tail is cleared, so bytes already packed survive and alignment gaps read as
    // zero.
    std::memset(output.data() + old, 0, size - old);
}
}

BlobReadScope::BlobReadScope(const char* ownerName) : m_OwnerName(ownerName != nullptr ? ownerName : ""), m_Previous(t_CurrentBlobReadScope)
{
    // Scopes form a stack through m_Previous, so they must end in reverse order on the thread that
    // opened them.
    t_CurrentBlobReadScope = this;
}

BlobReadScope::~BlobReadScope()
{
    t_CurrentBlobReadScope = m_Previous;
}

void BlobReadScope::Fail(const core::string& message)
{
    if (m_Failed)
        return;
    m_Failed = true;
    ErrorString(message);
}

void BlobReadScope::ReportCount(const char* field, uint64_t count, uint64_t bytesLeft)
{
    BlobReadScope* scope = t_CurrentBlobReadScope;
    // The transfers cast a signed count to UInt32 first, so a stored -1 is printed as 4294967295.
    const core::string message = Format("Corrupt animation data in '%s': field %s count %llu exceeds the %llu bytes left", scope != nullptr ? scope->m_OwnerName : "",
                                        field, static_cast<unsigned long long>(count), static_cast<unsigned long long>(bytesLeft));
    if (scope != nullptr)
        scope->Fail(message);
    else
        ErrorString(message);
}

void BlobReadScope::ReportNoMemory(const char* field)
{
    BlobReadScope* scope = t_CurrentBlobReadScope;
    const core::string message = Format("Corrupt animation data in '%s': no memory for field %s", scope != nullptr ? scope->m_OwnerName : "", field);
    if (scope != nullptr)
        scope->Fail(message);
    else
        ErrorString(message);
}

void BlobReadScope::ReportFault(const char* what)
{
    BlobReadScope* scope = t_CurrentBlobReadScope;
    const core::string message = Format("Corrupt animation data in '%s': %s", scope != nullptr ? scope->m_OwnerName : "", what);
    if (scope != nullptr)
        scope->Fail(message);
    else
        ErrorString(message);
}

void BlobWrite::GrowOutput(size_t size)
{
    ZeroGrowBlob(m_Writer.GetOutput(), size);
}

void BlobWrite::WritePointer(bool hasTarget, size_t targetAlign)
{
    // AlignCursor takes the last frame unconditionally, so it must not run when none is open.
    if (m_Writer.GetFrames().empty())
        return;
    AlignCursor(8);
    m_Writer.WriteOffsetPointer(hasTarget, nullptr, targetAlign);
}

void BlobWrite::OpenPayload(const void* elements, size_t size, size_t align, bool copyBytes)
{
    m_Writer.Push(size, elements, align);
    // The base belongs to the frame Push just opened, so this copy has to come after it.
    if (copyBytes)
        std::memcpy(m_Writer.GetOutput().data() + m_Writer.GetFrames().back().base, elements, size);
}

bool BlobValidate::BeginRoot(size_t rootSize, size_t rootAlign)
{
    // Targets are aligned by their offset in the block, which matches their address only if the
    // base itself is aligned.
    if ((m_Base & 15) != 0 || (m_Base & (rootAlign - 1)) != 0 || m_Size < rootSize)
    {
        m_Failed = true;
        return false;
    }
    m_Frontier = rootSize;
    return true;
}

bool BlobValidate::ClaimTarget(const void* pointerField, int64_t offset, uint64_t count, size_t size, size_t align)
{
    if (m_Failed || offset == 0)
        return false;
    const uint64_t position = reinterpret_cast<uintptr_t>(pointerField) - m_Base;
    // BlobWrite places every target after its pointer and after everything written before it.
    if (offset < 0 || static_cast<uint64_t>(offset) > m_Size || size == 0)
    {
        m_Failed = true;
        return false;
    }
    const uint64_t target = position + static_cast<uint64_t>(offset);
    // Dividing the space left avoids overflow in count * size. With size 64, frontier 16 and
    // target 16, three 4-byte elements pass (3 <= 48 / 4) and the frontier moves to 28.
    if (target < m_Frontier || target > m_Size || (target & (align - 1)) != 0 || count > (m_Size - target) / size)
    {
        m_Failed = true;
        return false;
    }
    m_Frontier = target + count * size;
    return true;
}

void BlobValidate::CheckBools(const void* bytes, size_t count)
{
    // Read as bytes because loading a bool that holds another value is undefined.
    const uint8_t* values = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
    {
        if (values[i] > 1)
        {
            m_Failed = true;
            return;
        }
    }
}
}
