/*
 * Stores a custom render texture's settings and ties its lifetime to the manager that draws it.
 * Loading or CreateFromCode ends in AfterLoad, which registers the texture and queues its first
 * initialisation, and CleanupOnMainThread undoes this. The drawing itself happens in
 * CustomRenderTextureManager, which reads the settings directly. Changes to the zones are passed
 * on through m_ZonesDirty.
 */
#include "Runtime/Graphics/CustomRenderTexture.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Shaders/Material.h"

namespace CustomRenderTextureDetail
{
const bool kCustomRenderTextureAttached = AttachClassImplementation(ClassType::CustomRenderTexture,
    ClassImplementation{&CustomRenderTexture::Produce, static_cast<int32_t>(sizeof(CustomRenderTexture)), nullptr, nullptr, nullptr});
} // namespace CustomRenderTextureDetail

// The stored form groups centre and size as vectors while the struct keeps separate floats, so
// both are gathered into locals first and, when reading, copied back afterwards.
template<class TransferFunction>
void CustomRenderTextureUpdateZone::Transfer(TransferFunction& transfer)
{
    Vector3f center(centerX, centerY, centerZ);
    Vector3f size(sizeX, sizeY, sizeZ);
    transfer.Transfer(center, "updateZoneCenter");
    transfer.Transfer(size, "updateZoneSize");
    transfer.Transfer(rotation, "rotation");
    transfer.Transfer(passIndex, "passIndex");
    transfer.Transfer(needSwap, "needSwap");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        centerX = center.x;
        centerY = center.y;
        centerZ = center.z;
        sizeX = size.x;
        sizeY = size.y;
        sizeZ = size.z;
    }
}

CustomRenderTexture::CustomRenderTexture(MemLabelId label) : RenderTexture(label), m_UpdateZones(label) {}

CustomRenderTexture::~CustomRenderTexture() = default;

const TypeRecord* CustomRenderTexture::GetType() const
{
    return &ClassType::CustomRenderTexture;
}

Object* CustomRenderTexture::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(CustomRenderTexture, label, 16)(label);
}

// Null when the object cannot be produced. AfterLoad comes last because it registers the texture
// with the manager, which looks at the update mode set by then.
CustomRenderTexture* CustomRenderTexture::CreateFromCode(uint32_t hideFlags)
{
    Object* object = Object::Produce(&ClassType::CustomRenderTexture, &ClassType::CustomRenderTexture, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    CustomRenderTexture* texture = static_cast<CustomRenderTexture*>(object);
    texture->Reset();
    texture->SetHideFlags(hideFlags);
    texture->AfterLoad(4); // made from code
    return texture;
}

// The render texture's form, then the materials and texture read, the settings and the zones.
// Values are not checked here: the manager skips zones that are not finite and a missing
// material draws nothing.
template<class TransferFunction>
void CustomRenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The three references come before the early return, so that a reference remap sees them and
    // skips the plain values. The order of the calls is the stored layout.
    transfer.Transfer(m_UpdateMaterial, "m_Material");
    transfer.Transfer(m_InitMaterial, "m_InitMaterial");
    transfer.Transfer(m_InitTexture, "m_InitTexture");
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return;
    else
    {
        transfer.Transfer(m_ShaderPass, "m_ShaderPass");
        transfer.Transfer(m_InitSource, "m_InitSource");
        transfer.Transfer(m_InitializationMode, "m_InitializationMode");
        transfer.Transfer(m_InitColor, "m_InitColor");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_UpdatePeriod, "m_UpdatePeriod");
        transfer.Transfer(m_UpdateZoneSpace, "m_UpdateZoneSpace");
        transfer.Transfer(m_UpdateZones, "m_UpdateZones");
        transfer.Transfer(m_CubemapFaceMask, "m_CubemapFaceMask");
        transfer.Transfer(m_DoubleBuffered, "m_DoubleBuffered");
        transfer.Transfer(m_WrapUpdateZones, "m_WrapUpdateZones");
        transfer.Align();
        // The instance arrays and batches are not stored; the flag makes the manager derive them
        // from the zones just read.
        if constexpr (TransferFunction::IsReading())
            m_ZonesDirty = true;
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(CustomRenderTexture)

void CustomRenderTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
    {
        // Without a manager the texture still loads but is not drawn by one. AddTexture ignores a
        // texture already listed, so waking twice is harmless.
        manager->AddTexture(this);
        manager->QueueInitialization(this);
    }
}

void CustomRenderTexture::CleanupOnMainThread()
{
    // The manager's lists hold plain pointers, so the texture must leave them before it goes away.
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->RemoveTexture(this);
    if (RenderTexture* second = GetSecondTexture())
        DestroyObjectHighLevel(second);
    m_SecondTextureID = 0;
    Super::CleanupOnMainThread();
}

// The id is resolved on each call, so callers must test for null and should not hold the pointer
// across code that may destroy objects.
RenderTexture* CustomRenderTexture::GetSecondTexture() const
{
    return m_SecondTextureID != 0 ? static_cast<RenderTexture*>(Object::IDToPointer(m_SecondTextureID)) : nullptr;
}

// The zones are copied, so the caller's array may go afterwards. A negative count is taken as
// zero, and an empty list means one zone over the whole texture.
void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureUpdateZone* zones, int count)
{
    m_UpdateZones.assign(zones, zones + (count > 0 ? count : 0));
    m_ZonesDirty = true;
}
