/*
 * Loads and saves sprites, ties them to atlases, and derives their bounds and texture coordinates
 * from pixel rectangles. After loading, AfterLoad lets RefreshAtlasRenderData copy a matching
 * atlas entry over the render data; when no atlas is found, the manager remembers the sprite and
 * calls BindToAtlas later. Such changes only mark the render data dirty, and PrepareRenderData
 * does the rebuilding and the optional upload. Users in the linked list are told of a late binding
 * and of the sprite's end, and may unlink themselves during either call.
 */
#include "Runtime/2D/Common/Sprite.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/2D/Common/SpriteAtlas.h"
#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/IndexFreeList.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
const bool kSpriteAttached = AttachClassImplementation(
    ClassType::Sprite, ClassImplementation{&Sprite::Produce, static_cast<int32_t>(sizeof(Sprite)), nullptr, nullptr, nullptr});

// The load option word after which a sprite's render data is rebuilt.
constexpr TransferInstructionFlags kRebuildAfterReadFlags = 0x4000;
// The AfterLoad mode bit that skips asking the atlas manager.
constexpr int kAfterLoadSkipAtlasLookup = 4;

// Hands out the runtime identifiers of sprites. It lives in a registered static, so Allocate can
// create it on demand, while Free does nothing once it is gone.
struct SpriteIDPool
{
    IndexFreeList ids{kMemResource};
};

RegisteredStatic<SpriteIDPool> g_SpriteIDGenerator(kMemResource);

struct SpriteIDGeneratorRegistration
{
    SpriteIDGeneratorRegistration() { g_SpriteIDGenerator.Init("SpriteIDGenerator", "Sprite", kRegisteredStaticCreateAtInitialize, 0); }
} g_SpriteIDGeneratorRegistration;

// A point of a physics outline: stored as a "Vector2f" with the flow-mapping flag.
struct OutlinePoint
{
    Vector2f value{0.0f, 0.0f};
};

// Dereferences as a plain Object and checks the type before casting, so an identifier that now
// names some other kind of object gives null instead of a bad cast.
SpriteAtlas* ResolveAtlas(PPtr<SpriteAtlas> atlas)
{
    if (atlas.GetInstanceID() == 0)
        return nullptr;
    Object* object = PPtr<Object>(atlas.GetInstanceID()).Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::SpriteAtlas) ? static_cast<SpriteAtlas*>(object) : nullptr;
}
} // namespace

template<>
struct SerializeTraits<OutlinePoint>
{
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinimalByteSize = 8;
    static const char* GetTypeString() { return CommonString::k_Vector2f; }
    template<class TransferFunction>
    static void Transfer(OutlinePoint& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(data.value.x, "x");
        transfer.Transfer(data.value.y, "y");
    }
};

uint32_t SpriteIDGenerator::Allocate()
{
    return g_SpriteIDGenerator.GetOrCreate().ids.AllocateIndex();
}

void SpriteIDGenerator::Free(uint32_t id)
{
    if (SpriteIDPool* pool = g_SpriteIDGenerator.Get())
        pool->ids.Free(id);
}

Sprite::Sprite(MemLabelId label) : NamedObject(label), m_AtlasTags(label), m_PhysicsShape(label)
{
}

Sprite::~Sprite()
{
    // The user list was emptied by CleanupOnMainThread; its nodes belong to their users.
    m_Users.clear();
}

const TypeRecord* Sprite::GetType() const
{
    return &ClassType::Sprite;
}

Object* Sprite::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Sprite, label)(label);
}

void Sprite::MarkAllRenderDataDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Sprite, sprites);
    // Marking is cheap; the coordinates are recomputed when PrepareRenderData is next called for
    // the sprite.
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetDirty();
}

void Sprite::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Mode 4 skips only the question to the manager: an atlas reference that already resolves
    // still has its data copied.
    RefreshAtlasRenderData((mode & kAfterLoadSkipAtlasLookup) == 0);
    // Zero means no identifier yet, so a sprite that is loaded again keeps the one it has.
    if (m_RuntimeID == 0)
        m_RuntimeID = SpriteIDGenerator::Allocate() & 0xFFFFFF;
}

void Sprite::CleanupOnMainThread()
{
    // Users drop their pointers; a user may unlink itself while being told.
    while (UserNode* node = m_Users.front())
    {
        // Unlinked before the callback, so the loop moves on even if the user does nothing, and
        // the node is not touched after its owner has been told.
        node->RemoveFromList();
        if (SpriteUser* user = node->GetOwner())
            user->OnSpriteDestroyed();
    }
    m_Users.clear();
    m_RD.Release();
    if (m_RuntimeID != 0)
    {
        SpriteIDGenerator::Free(m_RuntimeID);
        // Reset so that a second cleanup does not free the same identifier twice.
        m_RuntimeID = 0;
    }
    Super::CleanupOnMainThread();
}

// Works in world units around the pivot. A 200 by 100 rectangle at 100 pixels per unit with
// m_Offset (50, 0) spans x from -1.5 to 0.5 and y from -0.5 to 0.5. With flipX the x span becomes
// -0.5 to 1.5. The `offset` argument is added before the flip, so it is mirrored as well.
AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    const float p = m_PixelsToUnits;
    const float w = m_Rect.width;
    const float h = m_Rect.height;
    float left = -0.5f * w / p - m_Offset.x / p + offset.x;
    float right = 0.5f * w / p - m_Offset.x / p + offset.x;
    float bottom = -0.5f * h / p - m_Offset.y / p + offset.y;
    float top = 0.5f * h / p - m_Offset.y / p + offset.y;
    if (flipX)
    {
        const float l = left;
        left = -right;
        right = -l;
    }
    if (flipY)
    {
        const float b = bottom;
        bottom = -top;
        top = -b;
    }
    // A rectangle of negative size would leave the edges swapped; ordering them keeps the extents
    // from going negative.
    const float minX = std::min(left, right), maxX = std::max(left, right);
    const float minY = std::min(bottom, top), maxY = std::max(bottom, top);
    return AABB(Vector3f((minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0.0f), Vector3f((maxX - minX) * 0.5f, (maxY - minY) * 0.5f, 0.1f));
}

Vector4f Sprite::GetPadding() const
{
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // With a sprite 64 pixels wide, of which 50 were packed starting at offset 4, the left margin
    // is 4 and the right one is 64 - (4 + 50) = 10.
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + r.width), m_Rect.height - (o.y + r.height));
}

Vector4f Sprite::GetOuterUVs() const
{
    Texture* texture = m_RD.GetUsableTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Vector2f texel = texture->GetTexelSize();
    const float d = m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    // Pixels become normalized coordinates through the texel size, then shrink with the atlas's
    // downscale. For x = 256, a texel width of 1/1024 and a multiplier of 0.5, the result is
    // 0.125.
    return Vector4f(r.x * texel.x * d, r.y * texel.y * d, (r.x + r.width) * texel.x * d, (r.y + r.height) * texel.y * d);
}

Vector4f Sprite::GetInnerUVs() const
{
    Texture* texture = m_RD.GetUsableTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const Vector2f texel = texture->GetTexelSize();
    const float d = m_RD.downscaleMultiplier;
    const Rectf& r = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    const Rectf& R = m_Rect;
    // The border is measured from the untrimmed rectangle, so the margin that packing removed is
    // taken off first. A left border of 10 with 4 pixels trimmed lies 6 pixels inside the packed
    // rectangle; a right border of 12 with 10 trimmed lies 2 pixels in from its right edge.
    return Vector4f((r.x + b.x - o.x) * texel.x * d, (r.y + b.y - o.y) * texel.y * d,
        (r.x + r.width - (b.z - (R.width - o.x - r.width))) * texel.x * d, (r.y + r.height - (b.w - (R.height - o.y - r.height))) * texel.y * d);
}

bool Sprite::IsRenderDataReady() const
{
    return m_RD.GetMeshBuffers() != nullptr && !m_RD.IsMeshDirty() && !m_RD.IsUploadDirty();
}

bool Sprite::PrepareRenderData(bool upload)
{
    if (m_RD.GetUsableTexture() == nullptr)
        return false;
    // Comes before the upload so that the device buffers receive the refreshed coordinates.
    m_RD.RegenerateTexCoords(false, m_Pivot, m_Rect);
    if (upload)
        m_RD.UploadToGPU();
    return true;
}

void Sprite::RefreshAtlasRenderData(bool lookUpAtlas)
{
    // The manager is asked only when the stored reference does not resolve and there are tags to
    // search by. A failed search also puts the sprite on the manager's waiting lists, which is how
    // a later registration reaches it.
    if (lookUpAtlas && ResolveAtlas(m_SpriteAtlas) == nullptr && !m_AtlasTags.empty())
    {
        if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
            if (SpriteAtlas* atlas = manager->GetAtlasForSprite(GetInstanceID()))
                m_SpriteAtlas = PPtr<SpriteAtlas>(atlas->GetInstanceID());
    }
    // Resolved afresh, since the search above may have just set the reference.
    SpriteAtlas* atlas = ResolveAtlas(m_SpriteAtlas);
    if (atlas == nullptr)
        return;
    const SpriteAtlasData* data = atlas->GetRenderData(*this);
    // The atlas holds no entry under this sprite's key, so the sprite goes on with its own render
    // data.
    if (data == nullptr)
        return;
    m_RD.texture = data->texture;
    m_RD.alphaTexture = data->alphaTexture;
    m_RD.textureRect = data->textureRect;
    m_RD.textureRectOffset = data->textureRectOffset;
    m_RD.atlasRectOffset = data->atlasRectOffset;
    m_RD.settingsRaw = data->settingsRaw;
    m_RD.uvTransform = data->uvTransform;
    m_RD.downscaleMultiplier = data->downscaleMultiplier;
    // The copied texture, rectangles and transform make the present texture coordinates stale.
    m_RD.SetDirty();
}

// Called by the manager when an atlas with one of the sprite's tags is registered. It replaces an
// earlier atlas reference, and users are told even if the atlas had no entry for this sprite.
void Sprite::BindToAtlas(int32_t atlasInstanceID)
{
    m_SpriteAtlas = PPtr<SpriteAtlas>(atlasInstanceID);
    RefreshAtlasRenderData(true);
    for (UserNode* node = m_Users.front(); node != nullptr;)
    {
        // Fetched before the callback, because the user may unlink its node while handling it.
        UserNode* next = m_Users.next(*node);
        if (SpriteUser* user = node->GetOwner())
            user->OnSpriteRenderDataChanged();
        node = next;
    }
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // Remapping concerns only references to other objects, so this branch visits those and skips
    // the plain values.
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        transfer.Transfer(m_RD.texture, "texture");
        transfer.Transfer(m_RD.alphaTexture, "alphaTexture");
        return;
    }
    else
    {
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset", kMetaVectorValue);
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Pivot, "m_Pivot", kMetaVectorValue);
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        // The one-byte flag before this would otherwise leave the next field off its boundary. The
        // order of the calls and alignments is the stored layout, so both must stay as they are
        // for existing data to load.
        transfer.Align();
        transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
        ::TransferAlignedArray(transfer, m_AtlasTags, "m_AtlasTags");
        transfer.Transfer(m_SpriteAtlas, "m_SpriteAtlas");
        transfer.Align();
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();

        // Points pass through a temporary array of OutlinePoint, whose traits add the flow-mapping
        // flag; the writer fills it from m_PhysicsShape and the reader copies it back.
        dynamic_array<dynamic_array<OutlinePoint>> outlines(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            for (const dynamic_array<Vector2f>& outline : m_PhysicsShape)
            {
                outlines.emplace_back(kMemTempAlloc);
                dynamic_array<OutlinePoint>& stored = outlines.back();
                for (const Vector2f& point : outline)
                    stored.push_back(OutlinePoint{point});
            }
        }
        ::TransferAlignedArray(transfer, outlines, "m_PhysicsShape");
        if constexpr (TransferFunction::IsReading())
        {
            // After a failed read the outlines may be incomplete, so the previous shape is kept.
            if (!TransferHasReadError(transfer))
            {
                m_PhysicsShape.clear();
                for (const dynamic_array<OutlinePoint>& stored : outlines)
                {
                    m_PhysicsShape.emplace_back(kMemDynamicArray);
                    dynamic_array<Vector2f>& outline = m_PhysicsShape.back();
                    for (const OutlinePoint& point : stored)
                        outline.push_back(point.value);
                }
            }
            // A scale of zero, below zero or not a number would divide every size by it.
            if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
            {
                // NaN arrives here because it fails the comparison with zero, and infinity because
                // of isfinite. The replacement is the member's default.
                ErrorStringObject(Format("Sprite '%s' has invalid pixels per unit", GetName()), GetInstanceID());
                m_PixelsToUnits = 100.0f;
            }
            // Compares the whole flag word, so this option combined with another flag does not
            // mark the data.
            if (transfer.GetFlags() == kRebuildAfterReadFlags)
                m_RD.SetDirty();
        }
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Sprite)
