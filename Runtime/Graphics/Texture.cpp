/*
 * Keeps the state that texture classes share and pushes it to the graphics device. An identifier
 * is taken at construction, or later through EnsureTextureID, and given back in
 * CleanupOnMainThread, which also drops the registry entry. Setters store a value and then go
 * through the virtual ApplySettings, so a derived class can widen what is sent. A streamed texture
 * queues its upload on the loading thread and completes it with FinishAsyncUpload on the main
 * thread. The process-wide quality setters store the new global state before they walk the live
 * textures, which read it back.
 */
#include "Runtime/Graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace TextureDetail
{
// Abstract: instances are never created through the class's factory.
Object* ProduceTexture(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// The texture registry: device identifier to texture, kept sorted by identifier.
class TextureRegistry
{
public:
    struct Entry
    {
        uint32_t id;
        Texture* texture;
    };

    TextureRegistry() : m_Entries(kMemTexture) {}

    // An identifier that is already present keeps its first texture, so registering the same
    // texture again after a reupload is harmless. Inserting at the lower bound keeps the array
    // sorted, which the binary search relies on.
    void Insert(uint32_t id, Texture* texture)
    {
        Entry* at = LowerBound(id);
        if (at != m_Entries.end() && at->id == id)
            return;
        m_Entries.insert(at, Entry{id, texture});
    }
    void Erase(uint32_t id)
    {
        Entry* at = LowerBound(id);
        if (at != m_Entries.end() && at->id == id)
            m_Entries.erase(at);
    }
    Texture* Find(uint32_t id)
    {
        Entry* at = LowerBound(id);
        return at != m_Entries.end() && at->id == id ? at->texture : nullptr;
    }
    size_t Size() const { return m_Entries.size(); }

private:
    // Binary search for the first entry whose identifier is not below id, or end() when there is
    // none. With identifiers 3, 7 and 9, asking for 7 gives the entry 7 and asking for 8 gives the
    // entry 9, so callers must still compare the identifier.
    Entry* LowerBound(uint32_t id)
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), id, [](const Entry& e, uint32_t key) { return e.id < key; });
    }

    dynamic_array<Entry> m_Entries;
};

// Owned by InitializeClass and CleanupClass. The static accessors treat null as an empty registry,
// so they may be called before the one and after the other.
TextureRegistry* g_Registry = nullptr;
int g_GlobalTextureQuality = 0;

void InitializeTextureClass()
{
    Texture::InitializeClass();
}

void CleanupTextureClass()
{
    Texture::CleanupClass();
}

// The initialiser is what matters here: it attaches the class's functions during static
// initialisation. The stored result is not read in this file.
const bool kTextureAttached = AttachClassImplementation(ClassType::Texture,
    ClassImplementation{&ProduceTexture, static_cast<int32_t>(sizeof(Texture)), &InitializeTextureClass, nullptr, &CleanupTextureClass});

// Clearing the lowest set bit leaves zero just for powers of two: 64 & 63 is 0, while 96 & 95 is
// 64. Zero and negative sizes answer false.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Every live texture. Objects are checked with their real class too: tests bind other classes to
// the texture records.
void CollectLiveTextures(dynamic_array<Texture*>& textures)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(&ClassType::Texture, objects);
    for (Object* object : objects)
        if (Texture* texture = dynamic_cast<Texture*>(object))
            textures.push_back(texture);
}

// Prefers the backend device and falls back to the general one. The result is null while neither
// exists, so callers have to check it.
GfxDevice* DeviceForIdentifiers()
{
    GfxDevice* device = GetUncheckedBackendGfxDevice();
    return device != nullptr ? device : GetUncheckedGfxDevice();
}
} // namespace TextureDetail

// Without a device the identifier stays 0; EnsureTextureID asks again later.
Texture::Texture(MemLabelId label) : NamedObject(label), m_TexID(CreateTextureIDFromDevice())
{
}

Texture::~Texture()
{
    // The identifier was handed back by the main-thread cleanup; the stream path goes with the
    // string's own destructor.
}

const TypeRecord* Texture::GetType() const
{
    return &ClassType::Texture;
}

TextureID Texture::CreateTextureIDFromDevice()
{
    GfxDevice* device = TextureDetail::DeviceForIdentifiers();
    return device != nullptr ? device->CreateTextureID() : TextureID();
}

TextureID Texture::EnsureTextureID()
{
    if (m_TexID.m_ID == 0)
        m_TexID = CreateTextureIDFromDevice();
    return m_TexID;
}

// The order matters: the upload request is cancelled while the texture is still whole, and the
// registry, the shared property sheet and the device are told while m_TexID still holds the
// identifier they know. A second call finds the request null and the identifier 0 and goes
// straight to the base class.
void Texture::CleanupOnMainThread()
{
    if (m_AsyncUploadRequest != nullptr)
    {
        GetAsyncUploadManager().CancelRequestsOfTexture(this);
        m_AsyncUploadRequest = nullptr;
        m_PendingUpload = PendingUpload{};
    }
    if (m_TexID.m_ID != 0)
    {
        UnregisterTextureID(m_TexID);
        if (ShaderPassContext* shared = GetSharedPassContext())
            shared->properties.ForgetTexture(m_TexID);
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->FreeTextureID(m_TexID);
        // Zeroed even when there was no device to free it on, so the identifier cannot be released
        // twice.
        m_TexID = TextureID();
    }
    Super::CleanupOnMainThread();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    // The comparison has to come before the base call, after which GetName would already return
    // the new name. A null name is compared and sent as the empty string.
    if (m_TexID.m_ID != 0 && std::strcmp(text, GetName()) != 0)
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->SetTextureName(m_TexID, text);
    Super::SetName(name);
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The reference remapping pass has nothing to do here, since both fields are plain values. For
    // the other passes the order and the names form the serialised layout, with the alignment
    // after the single bool closing it.
    if constexpr (!std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
        transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
        transfer.Align();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Texture)

// The texture classes transfer their base part through these.
template void Texture::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Texture::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Texture::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Texture::Transfer<TypeTreeBuildTransfer>(TypeTreeBuildTransfer&);
template void Texture::Transfer<TypeTreeCheckedReadTransfer>(TypeTreeCheckedReadTransfer&);

int Texture::GetActiveTextureColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

// Takes the identifier as a parameter so that a class with a second device texture can send the
// same settings to both. The other arguments come from virtual queries and reflect the texture's
// state at the time of the call.
void Texture::ApplySettingsTo(TextureID id, bool nonPowerOfTwo)
{
    m_TextureSettings.Apply(id, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(), nonPowerOfTwo);
}

// A 256 x 100 texture passes the width test and fails the height test, so it is sent as
// non-power-of-two. A zero size counts as non-power-of-two as well.
void Texture::ApplySettings()
{
    // The height is looked at only when the width is a power of two.
    const bool nonPowerOfTwo = !TextureDetail::IsPowerOfTwo(GetGLWidth()) || !TextureDetail::IsPowerOfTwo(GetGLHeight());
    ApplySettingsTo(m_TexID, nonPowerOfTwo);
}

// Returning early on an equal value saves a device call. Code that writes to GetSettings()
// directly bypasses this and has to call ApplySettings itself.
void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    GLTextureSettings& s = m_TextureSettings;
    if (s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode)
        return;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_LightmapFormat == mode)
        return;
    m_LightmapFormat = mode;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    // Stored before applying, because ApplySettings reads it back through
    // GetActiveTextureColorSpace.
    m_ColorSpace = colorSpace;
    ApplySettings();
}

// The base versions of this and the next three methods do nothing or answer false, so a class
// without pixels of its own need not override them.
void Texture::FillAsyncUploadRequest(AsyncUploadRequest&, int)
{
}

void Texture::UnloadFromGfxDevice(bool)
{
}

void Texture::UploadToGfxDevice()
{
}

bool Texture::ExtractImage(ImageRef&, int, bool, int)
{
    return false;
}

// Fills the fields common to texture classes, lets the derived class complete them, queues the
// request and remembers how to recognise its completion. A texture without a stream path returns
// before it touches the upload manager.
void Texture::CreateAsyncUploadRequest(uint32_t uploadFlags, int callerValue)
{
    if (!IsStreamed())
        return;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    AsyncUploadRequest* request = manager.AcquireRequest();
    request->textureID = m_TexID;
    request->preparedS = AsyncUploadPreparedImage();
    request->preparedP = AsyncUploadPreparedImage();
    request->textureName = core::string(GetName());
    request->decodedData = nullptr;
    request->readBuffer = nullptr;
    request->forcedFallbackFormat = m_ForcedFallbackFormat;
    request->flags = static_cast<uint8_t>((GetActiveTextureColorSpace() & kAsyncUploadColorSpaceMask) |
        (m_DownscaleFallback ? kAsyncUploadDownscaleFallback : 0));
    request->faceSize = 0;
    request->sliceSize = 0;
    request->imageCount = 1;
    request->dataWidth = GetDataWidth();
    request->dataHeight = GetDataHeight();
    request->uploadFlags = uploadFlags;
    request->mipBias = m_TextureSettings.m_MipBias;
    const GLTextureSettings& s = m_TextureSettings;
    // The mip count packed here is the full one; Texture2D rewrites it in its override when it
    // skips levels.
    request->packedSettings = AsyncUploadRequest::PackSettings(GetMipCount(), s.m_Aniso, GetDimension(), m_LightmapFormat, s.m_FilterMode,
        s.m_WrapU, s.m_WrapV, s.m_WrapW);
    request->texture = this;
    request->streamOffset = m_StreamData.offset;
    request->streamSize = m_StreamData.size;
    request->callerValue = callerValue;
    request->jobState = 0;
    // Has to sit between the base fields and the queueing: the override amends flags and
    // packedSettings set above, and once queued the request belongs to the upload path.
    FillAsyncUploadRequest(*request, callerValue);
    const AsyncUploadHandle handle = manager.QueueRequest(request);
    m_AsyncUploadRequest = handle.request;
    // The fence is the value from the handle, not a fresh read of the record. If the upload
    // completes before this line, the record already differs from the fence and the upload
    // correctly reads as finished.
    SetPendingUpload(&handle.request->sequenceNumber, handle.sequenceNumber);
}

bool Texture::FinishAsyncUpload()
{
    if (!IsStreamed())
        return false;
    // Registered before the request is looked at, so the identifier can be looked up even when
    // there is no request and the error below is reported.
    RegisterTextureID(m_TexID, this);
    if (m_AsyncUploadRequest != nullptr)
    {
        // Work is forced only when the fence has not been passed yet; without a device nothing is
        // waited for.
        if (!AsyncUploadManager::IsDone(m_AsyncUploadRequest, m_PendingUpload.fence))
        {
            if (GfxDevice* device = GetUncheckedGfxDevice())
                device->SyncAsyncResourceUpload(GetQualitySettingsAsyncUploadBufferSize(), m_AsyncUploadRequest, m_PendingUpload.fence,
                    static_cast<int>(m_TexID.m_ID));
        }
    }
    else
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
    // True means "streamed", not "uploaded": it is also returned after the error above, which
    // keeps Texture2D::AfterLoad from trying an ordinary upload.
    return true;
}

Texture::PendingUpload Texture::GetPendingUpload(const Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Texture))
        return PendingUpload{};
    // Checked with the real class too: tests bind other classes to the texture records.
    const Texture* texture = dynamic_cast<const Texture*>(object);
    if (texture == nullptr)
        return PendingUpload{};
    const PendingUpload& upload = texture->m_PendingUpload;
    // A fence of 0 stands for no upload. The record is not compared with the fence here; that is
    // left to IsUploadFinished.
    return upload.fence != 0 ? upload : PendingUpload{};
}

bool Texture::ReloadFromDiskKeepingSettings(bool hasCPUData)
{
    if (hasCPUData || IsReadable())
        return false;
    // Reading from the file overwrites the sampler settings, so a copy is taken first and put back
    // before ApplySettings sends them. Changes made at run time therefore survive a device reload.
    const GLTextureSettings kept = m_TextureSettings;
    if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
    m_TextureSettings = kept;
    ApplySettings();
    return true;
}

bool Texture::IsStoredOnDisk() const
{
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectStoredOnDisk(GetInstanceID());
}

// ---- process-wide ----

void Texture::InitializeClass()
{
    if (TextureDetail::g_Registry == nullptr)
        TextureDetail::g_Registry = ONDREL_NEW(TextureDetail::TextureRegistry, kMemTexture)();
}

void Texture::CleanupClass()
{
    if (TextureDetail::g_Registry != nullptr)
        ONDREL_DELETE(TextureDetail::g_Registry, kMemTexture);
    // Cleared so that later lookups see an empty registry and InitializeClass can create a new
    // one.
    TextureDetail::g_Registry = nullptr;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    // Identifier 0 means "none" and is not entered; otherwise textures without an identifier would
    // collide on one key.
    if (TextureDetail::g_Registry != nullptr && id.m_ID != 0)
        TextureDetail::g_Registry->Insert(id.m_ID, texture);
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (TextureDetail::g_Registry != nullptr)
        TextureDetail::g_Registry->Erase(id.m_ID);
}

Texture* Texture::FindTextureByID(TextureID id)
{
    return TextureDetail::g_Registry != nullptr ? TextureDetail::g_Registry->Find(id.m_ID) : nullptr;
}

size_t Texture::GetRegisteredTextureCount()
{
    return TextureDetail::g_Registry != nullptr ? TextureDetail::g_Registry->Size() : 0;
}

void Texture::SetGlobalAnisoMode(int mode, bool force)
{
    if (mode == TextureAnisoGlobals::GetMode() && !force)
        return;
    TextureAnisoGlobals::SetMode(mode);
    // The limits follow from the mode and replace those set through SetGlobalAnisoLimits. They
    // have to be in place before the loop below re-applies the textures' settings.
    if (mode == 2)
        TextureAnisoGlobals::SetUserLimits(TextureAnisoGlobals::kForcedMinAniso, TextureAnisoGlobals::kForcedMaxAniso);
    else if (mode == 1)
        TextureAnisoGlobals::SetUserLimits(1, 16);
    else
        TextureAnisoGlobals::SetUserLimits(1, 1);
    dynamic_array<Texture*> textures(kMemTempAlloc);
    TextureDetail::CollectLiveTextures(textures);
    for (Texture* texture : textures)
        texture->ApplySettings();
}

int Texture::GetGlobalAnisoMode()
{
    return TextureAnisoGlobals::GetMode();
}

void Texture::SetGlobalAnisoLimits(int minAniso, int maxAniso)
{
    // Both values are stored before they are checked, so the messages report a bad limit but do
    // not reject it.
    TextureAnisoGlobals::SetUserLimits(minAniso, maxAniso);
    if (minAniso <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maxAniso >= 17)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::SetGlobalTextureQuality(int mipSkip, bool reupload)
{
    if (mipSkip == TextureDetail::g_GlobalTextureQuality)
        return;
    // Stored before the loop, because Texture2D reads it back during the upload. With reupload
    // false the new value takes effect at each texture's next upload.
    TextureDetail::g_GlobalTextureQuality = mipSkip;
    if (!reupload)
        return;
    dynamic_array<Texture*> textures(kMemTempAlloc);
    TextureDetail::CollectLiveTextures(textures);
    for (Texture* texture : textures)
    {
        // Unloading a texture that cannot get its pixels back would leave it empty, so it keeps
        // its current levels.
        if (!texture->IsReloadable())
            continue;
        texture->UnloadFromGfxDevice(false);
        texture->UploadToGfxDevice();
    }
    Sprite::MarkAllRenderDataDirty();
}

int Texture::GetGlobalTextureQuality()
{
    return TextureDetail::g_GlobalTextureQuality;
}

void Texture::ReloadAllToGfxDevice(bool unload, bool upload, bool force)
{
    // Unlike the quality change, this does not ask IsReloadable; each class decides in its own two
    // overrides. Texture2D, for one, keeps a texture whose data was discarded unless force is set.
    dynamic_array<Texture*> textures(kMemTempAlloc);
    TextureDetail::CollectLiveTextures(textures);
    for (Texture* texture : textures)
    {
        if (unload)
            texture->UnloadFromGfxDevice(force);
        if (upload)
            texture->UploadToGfxDevice();
    }
    Sprite::MarkAllRenderDataDirty();
}
