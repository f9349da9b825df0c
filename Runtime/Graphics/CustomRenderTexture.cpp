#include "Runtime/Graphics/CustomRenderTexture.h"

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"

CustomRenderTexture::CustomRenderTexture(MemLabelId label) : RenderTexture(label), m_UpdateZones(label) {}

CustomRenderTexture::~CustomRenderTexture() = default;

CustomRenderTexture* CustomRenderTexture::CreateFromCode(uint32_t hideFlags)
{
    CustomRenderTexture* texture = ONDREL_NEW(CustomRenderTexture, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->SetHideFlags(hideFlags);
    texture->AfterLoad(4); // made from code
    return texture;
}

void CustomRenderTexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
    {
        manager->AddTexture(this);
        manager->QueueInitialization(this);
    }
}

void CustomRenderTexture::CleanupOnMainThread()
{
    if (CustomRenderTextureManager* manager = CustomRenderTextureManager::Get())
        manager->RemoveTexture(this);
    if (RenderTexture* second = GetSecondTexture())
        DestroyObjectHighLevel(second);
    m_SecondTextureID = 0;
    Super::CleanupOnMainThread();
}

RenderTexture* CustomRenderTexture::GetSecondTexture() const
{
    return m_SecondTextureID != 0 ? static_cast<RenderTexture*>(Object::IDToPointer(m_SecondTextureID)) : nullptr;
}

void CustomRenderTexture::SetUpdateZones(const CustomRenderTextureUpdateZone* zones, int count)
{
    m_UpdateZones.assign(zones, zones + (count > 0 ? count : 0));
    m_ZonesDirty = true;
}
