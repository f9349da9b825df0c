/*
 * Keeps two parallel records of the stereo matrices: the stored ones, which GetEyeMatrix reads
 * back, and the constant buffer images, whose entries are sent to the backend. Setting a matrix
 * writes the stored copy, then the image entry, then uploads that entry by its byte offset. Init
 * creates the backend's buffers, so it has to run before those uploads can land. BeforeDraw, Draw
 * and AfterDraw run in that order around a draw and share the device's mode and active-eye mask.
 * The stereo callbacks are a separate list, shared by all devices and consulted by Draw.
 */
#include "Runtime/GfxDevice/StereoSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Shaders/BuiltinConstantBuffers.h"

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Get()
{
    // Built on the first call, so the StereoSupport constructor can take its address at any time,
    // even during static initialization.
    static DefaultGfxDeviceImpl implementation;
    return implementation;
}

namespace
{
struct RegisteredStereoCallback
{
    StereoCallbackFunc callback;
    void* userData;
};

std::vector<RegisteredStereoCallback>& StereoCallbacks()
{
    // A function-local static, so a callback registered from another file's static initializer
    // still finds a constructed list. There is no lock.
    static std::vector<RegisteredStereoCallback> callbacks;
    return callbacks;
}

int32_t StereoBufferName(int index)
{
    // The index is not range checked; it has to be one of the kBuiltinCB values.
    return g_BuiltinConstantBuffers[index].name.index;
}

void ZeroMatrix(Matrix4x4f& m)
{
    std::memset(m.m_Data, 0, sizeof(m.m_Data));
}
} // namespace

void RegisterStereoCallback(StereoCallbackFunc callback, void* userData)
{
    // A null callback is ignored, so the query can call entries unchecked. Duplicates are kept: a
    // pair registered twice is asked twice and needs two unregister calls.
    if (callback != nullptr)
        StereoCallbacks().push_back({callback, userData});
}

void UnregisterStereoCallback(StereoCallbackFunc callback, void* userData)
{
    auto& callbacks = StereoCallbacks();
    // Both the function and its user data must match, so one function can serve several owners.
    // Only the first match goes, and the return right after the erase keeps the loop off the
    // shifted elements. An unknown pair changes nothing.
    for (size_t i = 0; i < callbacks.size(); ++i)
        if (callbacks[i].callback == callback && callbacks[i].userData == userData)
        {
            callbacks.erase(callbacks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool QueryStereoCallbacksAnyYes(int code)
{
    // Stops at the first yes, so later callbacks may not be asked. A callback must not register or
    // unregister from inside the query, because that would change the vector being walked.
    for (const RegisteredStereoCallback& entry : StereoCallbacks())
        if (entry.callback(code, entry.userData))
            return true;
    return false;
}

// The implementation pointer starts at the no-op object and Init replaces it only with a non-null
// one, so the methods here call through it without a null check. The device pointer can be null
// and is tested before use.
StereoSupport::StereoSupport() : m_Viewports(), m_ScissorRects(), m_Implementation(&DefaultGfxDeviceImpl::Get())
{
    std::memset(static_cast<void*>(&m_SharedImage), 0, sizeof(m_SharedImage));
    std::memset(static_cast<void*>(&m_LeftRightImage), 0, sizeof(m_LeftRightImage));
    std::memset(static_cast<void*>(&m_SavedImage), 0, sizeof(m_SavedImage));
    for (auto& pair : m_EyeMatrices)
        for (Matrix4x4f& m : pair)
            ZeroMatrix(m);
}

const StereoConstantBufferImage* StereoSupport::GetImage(int block) const
{
    switch (block)
    {
        case kStereoBlockShared: return &m_SharedImage;
        case kStereoBlockLeftRight: return &m_LeftRightImage;
        // The saved copy has no block enumerator because it is not a backend buffer. It is all
        // zeros until the first SaveImage.
        case 2: return &m_SavedImage;
        default: return nullptr;
    }
}

// Callers check before using EyeSlot, which maps everything except the right eye to slot 0;
// without the check a bad index would silently read or overwrite the left eye.
bool StereoSupport::CheckEye(int eye)
{
    if (eye >= kStereoscopicEyeLeft && eye <= kStereoscopicEyeShared)
        return true;
    ErrorString("Invalid stereo eye index (0 left, 1 right, 2 shared).");
    return false;
}

// May run more than once. A null implementation keeps the one in place, and matrices already in
// the images survive, because only scaleOffset is rewritten before each image is handed over as
// the initial contents of its buffer.
void StereoSupport::Init(ISinglePassStereoImpl* implementation, GfxDevice* device)
{
    if (implementation != nullptr)
        m_Implementation = implementation;
    m_Device = device;

    // Indexed by block, then eye. The shared block covers the full target; the left-right block
    // gives each eye half the width. For the right eye, x = 0 maps to 0 * 0.5 + 0.5 = 0.5 and x =
    // 1 maps to 1.0.
    static const float kScaleOffsets[2][2][4] = {{{1, 1, 0, 0}, {1, 1, 0, 0}}, {{0.5f, 1, 0, 0}, {0.5f, 1, 0.5f, 0}}};
    StereoConstantBufferImage* images[2] = {&m_SharedImage, &m_LeftRightImage};
    for (int block = 0; block < 2; ++block)
    {
        std::memcpy(images[block]->scaleOffset, kScaleOffsets[block], sizeof(kScaleOffsets[block]));
        m_Implementation->CreateConstantBuffer(block, StereoBufferName(block == 0 ? kBuiltinCBStereoGlobals : kBuiltinCBStereoGlobalsLeftRight),
            kStereoImageSize, images[block]);
    }
    if (m_Device != nullptr)
    {
        const int32_t leftRight = StereoBufferName(kBuiltinCBStereoGlobalsLeftRight);
        // The left-right name is passed for both eyes because that one buffer holds both slots of
        // every matrix pair.
        m_Device->LinkStereoConstantBuffers(leftRight, leftRight, StereoBufferName(kBuiltinCBStereoGlobals), kStereoImageSize);
        if (m_Implementation->m_UsesEyeIndexArrays != 0)
        {
            // One four-float vector per eye, 32 bytes in total: the left eye's index 0 four times,
            // then the right eye's 1. Both eyes therefore link to the same buffer, and the shared
            // one holds zeros.
            const float indices[8] = {0, 0, 0, 0, 1, 1, 1, 1};
            const uint8_t zeros[32] = {};
            const int32_t shared = StereoBufferName(kBuiltinCBStereoEyeIndices);
            const int32_t pair = StereoBufferName(kBuiltinCBStereoEyeIndicesLeftRight);
            m_Device->UpdateConstantBuffer(MakeConstantBufferKey(shared, 32), zeros, 32);
            m_Device->UpdateConstantBuffer(MakeConstantBufferKey(pair, 32), indices, 32);
            m_Device->LinkStereoConstantBuffers(pair, pair, shared, 32);
        }
        else
        {
            const int32_t zeros[4] = {};
            // Without arrays each eye has its own 16-byte buffer with the index as an integer in
            // the first element, so the link below names two different buffers.
            const int32_t left[4] = {0, 0, 0, 0};
            const int32_t right[4] = {1, 0, 0, 0};
            const int32_t shared = StereoBufferName(kBuiltinCBStereoEyeIndex);
            const int32_t leftName = StereoBufferName(kBuiltinCBEyeIndexLeft);
            const int32_t rightName = StereoBufferName(kBuiltinCBEyeIndexRight);
            m_Device->UpdateConstantBuffer(MakeConstantBufferKey(shared, 16), zeros, 16);
            m_Device->UpdateConstantBuffer(MakeConstantBufferKey(leftName, 16), left, 16);
            m_Device->UpdateConstantBuffer(MakeConstantBufferKey(rightName, 16), right, 16);
            m_Device->LinkStereoConstantBuffers(leftName, rightName, shared, 16);
        }
        m_Device->SetSinglePassStereo(0);
    }
    m_CurrentEye = kStereoscopicEyeShared;
    if (m_Device != nullptr)
        m_Device->SetStereoActiveEye(kStereoActiveEyeBoth);
    m_Saved = false;
}

void StereoSupport::UploadMatrix(int block, uint32_t offset, const Matrix4x4f& matrix)
{
    m_Implementation->UpdateMatrix(block, offset, matrix);
}

// The shared eye uses stored slot 0, the same as the left eye, so setting one replaces the other's
// stored matrix. Their image entries stay apart, since the shared eye writes block 0 and the left
// eye block 1. Setting a projection does not refresh the view-projection products; they change
// when a view is set or an update method runs, so set the projection first.
void StereoSupport::SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection)
{
    if (!CheckEye(eye))
        return;
    const int e = EyeSlot(eye);

    // Storage.
    bool stored = true;
    switch (kind)
    {
        case kStereoMatrixProjection:
            m_EyeMatrices[kSlotProjection][e] = matrix;
            // Both forms are kept: GetEyeMatrix returns the plain projection, while the
            // view-projection product is built from the device-adjusted one.
            m_EyeMatrices[kSlotDeviceProjection][e] = deviceProjection;
            break;
        case kStereoMatrixView:
            m_EyeMatrices[kSlotView][e] = matrix;
            UpdateEyeViewProjection(eye);
            break;
        case kStereoMatrixWorldToCamera: m_EyeMatrices[kSlotWorldToCamera][e] = matrix; break;
        case kStereoMatrixCameraToWorld: m_EyeMatrices[kSlotCameraToWorld][e] = matrix; break;
        case kStereoMatrixCameraProjection: m_EyeMatrices[kSlotCameraProjection][e] = matrix; break;
        case kStereoMatrixCameraInverseProjection: m_EyeMatrices[kSlotCameraInverseProjection][e] = matrix; break;
        default:
            ErrorString("Trying to set an unsupported stereo matrix.");
            stored = false;
            break;
    }
    // A shared view set while following mono is every eye's view.
    if (stored && kind == kStereoMatrixView && eye == kStereoscopicEyeShared && m_FollowMono)
        for (int i = 0; i < 2; ++i)
        {
            m_EyeMatrices[kSlotView][i] = matrix;
            // Each eye's product combines the common view with that eye's own stored device
            // projection, so the two results can still differ.
            UpdateEyeViewProjection(i);
        }

    // Image.
    const int block = eye == kStereoscopicEyeShared ? kStereoBlockShared : kStereoBlockLeftRight;
    StereoConstantBufferImage& image = block == kStereoBlockShared ? m_SharedImage : m_LeftRightImage;
    // A matrix is 64 bytes, so the right eye's entry lies 64 past the left's: its inverse view is
    // at 256 + 64 = 320.
    const uint32_t m = static_cast<uint32_t>(e) * 64;
    switch (kind)
    {
        case kStereoMatrixProjection:
            image.projection[e] = deviceProjection;
            UploadMatrix(block, kStereoImageProjection + m, image.projection[e]);
            break;
        case kStereoMatrixView:
            image.view[e] = matrix;
            // The affine inverse relies on the view having no perspective part.
            InvertMatrix4x4Affine(matrix, image.inverseView[e]);
            UploadMatrix(block, kStereoImageView + m, image.view[e]);
            UploadMatrix(block, kStereoImageInverseView + m, image.inverseView[e]);
            // The image's view has to be written before this point, because the image's
            // view-projection is computed from it. With no device the product is made and uploaded
            // directly.
            if (m_Device != nullptr)
                m_Device->UpdateStereoViewProjection(eye);
            else
                UpdateEyeViewProjectionAndImage(eye);
            break;
        case kStereoMatrixCameraProjection:
            image.cameraProjection[e] = matrix;
            UploadMatrix(block, kStereoImageCameraProjection + m, matrix);
            break;
        case kStereoMatrixCameraInverseProjection:
            image.cameraInverseProjection[e] = matrix;
            UploadMatrix(block, kStereoImageCameraInverseProjection + m, matrix);
            break;
        case kStereoMatrixWorldToCamera:
            image.worldToCamera[e] = matrix;
            UploadMatrix(block, kStereoImageWorldToCamera + m, matrix);
            break;
        case kStereoMatrixCameraToWorld:
        {
            image.cameraToWorld[e] = matrix;
            UploadMatrix(block, kStereoImageCameraToWorld + m, matrix);
            float* position = image.eyePosition[e];
            // Elements 12 to 14 are the translation column of the camera-to-world matrix, which is
            // the eye's position in world space. Positions are 16-byte vectors, so the right eye's
            // goes to 1024 + 16 = 1040.
            position[0] = matrix[12];
            position[1] = matrix[13];
            position[2] = matrix[14];
            position[3] = 1.0f;
            m_Implementation->UpdateVector(block, kStereoImageEyePosition + static_cast<uint32_t>(e) * 16, position);
            break;
        }
        default:
            ErrorString("Invalid param to SetStereoMatrix()");
            break;
    }
}

// On a bad eye or kind it reports an error, returns false and leaves the output untouched. The
// shared eye reads the left slot.
bool StereoSupport::GetEyeMatrix(int eye, int kind, Matrix4x4f& out) const
{
    if (!CheckEye(eye))
        return false;
    const int e = EyeSlot(eye);
    switch (kind)
    {
        case kStereoMatrixProjection: out = m_EyeMatrices[kSlotProjection][e]; return true;
        case kStereoMatrixView: out = m_EyeMatrices[kSlotView][e]; return true;
        case kStereoMatrixViewProjection: out = m_EyeMatrices[kSlotViewProjection][e]; return true;
        case kStereoMatrixWorldToCamera: out = m_EyeMatrices[kSlotWorldToCamera][e]; return true;
        case kStereoMatrixCameraToWorld: out = m_EyeMatrices[kSlotCameraToWorld][e]; return true;
        case kStereoMatrixCameraProjection: out = m_EyeMatrices[kSlotCameraProjection][e]; return true;
        case kStereoMatrixCameraInverseProjection: out = m_EyeMatrices[kSlotCameraInverseProjection][e]; return true;
        default:
            ErrorString("Trying to get an unsupported stereo matrix.");
            return false;
    }
}

void StereoSupport::UpdateEyeViewProjection(int eye)
{
    if (!CheckEye(eye))
        return;
    const int e = EyeSlot(eye);
    // The projection is on the left, so the view is applied to a point first.
    MultiplyMatrices4x4(m_EyeMatrices[kSlotDeviceProjection][e], m_EyeMatrices[kSlotView][e], m_EyeMatrices[kSlotViewProjection][e]);
}

void StereoSupport::UpdateEyeViewProjectionAndImage(int eye)
{
    if (!CheckEye(eye))
        return;
    UpdateEyeViewProjection(eye);
    const int e = EyeSlot(eye);
    const int block = eye == kStereoscopicEyeShared ? kStereoBlockShared : kStereoBlockLeftRight;
    StereoConstantBufferImage& image = block == kStereoBlockShared ? m_SharedImage : m_LeftRightImage;
    // The image's product is computed from the image's own matrices, not copied from the stored
    // one, because the left and shared eyes have one stored slot but separate image blocks. The
    // right eye's result goes to block 1 at 384 + 64 = 448.
    MultiplyMatrices4x4(image.projection[e], image.view[e], image.viewProjection[e]);
    UploadMatrix(block, kStereoImageViewProjection + static_cast<uint32_t>(e) * 64, image.viewProjection[e]);
}

void StereoSupport::StoreEyeViewport(int eye, const RectInt& rect)
{
    if (CheckEye(eye))
        m_Viewports[EyeSlot(eye)] = rect;
}

void StereoSupport::SetEyeViewport(int eye, const RectInt& rect)
{
    if (!CheckEye(eye))
        return;
    m_Viewports[EyeSlot(eye)] = rect;
    // The backend is told at once only in mode 1 and only for the eye being drawn. Otherwise the
    // rectangle waits until SetMode, SwitchEye or BeforeDraw applies it.
    if (m_Device != nullptr && m_Device->GetSinglePassStereo() == 1 && eye == m_CurrentEye)
        m_Implementation->SetViewport(rect);
}

void StereoSupport::SetEyeScissorRects(const RectInt rects[2])
{
    m_Implementation->OnScissorRectsChanged();
    m_ScissorRects[0] = rects[0];
    m_ScissorRects[1] = rects[1];
    // With stereo off (eye 2) there is no eye's rectangle to apply: they are kept for later.
    if (m_CurrentEye == 0 || m_CurrentEye == 1)
        m_Implementation->SetScissorRect(m_ScissorRects[m_CurrentEye]);
}

// Entering mode 1 starts on the left eye with its viewport bound. Going from mode 1 to 0 puts the
// mono viewport back, since an eye's viewport was bound; from other modes only the current eye
// changes. Any other mode sets the current eye to 0 and leaves the viewport alone.
void StereoSupport::SetMode(int previousMode, int mode, const RectInt& monoViewport)
{
    if (mode == 1)
    {
        m_Implementation->SetViewport(m_Viewports[0]);
        m_CurrentEye = 0;
    }
    else if (mode == 0)
    {
        if (previousMode == 1)
            m_Implementation->SetViewport(monoViewport);
        m_CurrentEye = kStereoscopicEyeShared;
    }
    else
        m_CurrentEye = 0;
}

// Holds one level: a second save replaces the first. Only the left-right image is copied, not the
// stored eye matrices, viewports or the shared image.
void StereoSupport::SaveImage()
{
    m_SavedImage = m_LeftRightImage;
    m_Saved = true;
}

void StereoSupport::RestoreImage()
{
    // The saved flag is not tested here, so a SaveImage has to come first. The whole block is
    // uploaded in one call because any entry may have changed since the save.
    m_LeftRightImage = m_SavedImage;
    m_Implementation->UpdateConstantBuffer(kStereoBlockLeftRight, &m_LeftRightImage);
    m_Saved = false;
}

void StereoSupport::UploadMonoProjection()
{
    if (m_Device == nullptr)
        return;
    m_SharedImage.projection[0] = m_Device->GetDeviceProjectionMatrix();
    UploadMatrix(kStereoBlockShared, kStereoImageProjection, m_SharedImage.projection[0]);
}

void StereoSupport::UploadMonoView()
{
    if (m_Device == nullptr)
        return;
    // The inverse and the product are taken from the device's values rather than computed, so
    // those must be up to date before this call. Only the left slots of the shared block change.
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    m_SharedImage.view[0] = values.GetMatrixParam(kShaderMatView);
    m_SharedImage.inverseView[0] = values.GetMatrixParam(kShaderMatInvView);
    m_SharedImage.viewProjection[0] = values.GetMatrixParam(kShaderMatViewProj);
    UploadMatrix(kStereoBlockShared, kStereoImageView, m_SharedImage.view[0]);
    UploadMatrix(kStereoBlockShared, kStereoImageInverseView, m_SharedImage.inverseView[0]);
    UploadMatrix(kStereoBlockShared, kStereoImageViewProjection, m_SharedImage.viewProjection[0]);
}

void StereoSupport::UploadMonoViewProjection()
{
    if (m_Device == nullptr)
        return;
    m_SharedImage.viewProjection[0] = m_Device->GetBuiltinParamValues().GetMatrixParam(kShaderMatViewProj);
    UploadMatrix(kStereoBlockShared, kStereoImageViewProjection, m_SharedImage.viewProjection[0]);
}

// For a changed projection: the product depends on it and is sent too, while the view entries stay
// as they are.
void StereoSupport::UploadMonoProjectionAndViewProjection()
{
    UploadMonoProjection();
    UploadMonoViewProjection();
}

bool StereoSupport::MasksInstancedEye() const
{
    if (m_Device == nullptr)
        return false;
    const int mode = m_Device->GetSinglePassStereo();
    // False in mode 1, where Draw skips an inactive eye by not issuing its draw.
    return m_Device->GetStereoActiveEye() != kStereoActiveEyeBoth && (mode == 2 || mode == 3);
}

void StereoSupport::BeforeDraw()
{
    if (MasksInstancedEye())
    {
        const int mask = m_Device->GetStereoActiveEye();
        // Draw passes this flag on in mode 2 only: 0 when just the left eye is active, otherwise
        // 1. AfterDraw sets it back to 1.
        m_DrawEyeFlag = mask != kStereoActiveEyeLeft ? 1 : 0;
        // The masked-off eye's instance gets zero matrices, so it draws nothing.
        const uint32_t other = static_cast<uint32_t>(mask & 1) * 64;
        // Selects the slot of the inactive eye. With only the left eye active, mask & 1 is 1 and
        // the zeros go to the right slot, bytes 64 and 448; with only the right active it is 0,
        // giving bytes 0 and 384. The zeros go to the backend alone, so the image keeps the real
        // matrices for AfterDraw.
        Matrix4x4f zero;
        ZeroMatrix(zero);
        UploadMatrix(kStereoBlockLeftRight, kStereoImageProjection + other, zero);
        UploadMatrix(kStereoBlockLeftRight, kStereoImageViewProjection + other, zero);
        if (mask == kStereoActiveEyeRight)
        {
            m_Implementation->SetViewport(m_Viewports[1]);
            if (m_Device->IsScissorEnabled())
                m_Implementation->SetScissorRect(m_ScissorRects[1]);
        }
    }
    m_Implementation->SetCurrentEye(m_CurrentEye, false);
}

void StereoSupport::Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
    const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask)
{
    const int mode = m_Device != nullptr ? m_Device->GetSinglePassStereo() : 0;
    switch (mode)
    {
        case 0:
        case 3:
            m_Implementation->Draw(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
            break;
        case 2:
            m_Implementation->Draw(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask,
                m_DrawEyeFlag);
            break;
        case 1:
        {
            const int mask = m_Device->GetStereoActiveEye();
            // A single yes from the callbacks replaces the two draws with one, and the current eye
            // does not change.
            if (mask == kStereoActiveEyeBoth && QueryStereoCallbacksAnyYes(kStereoCallbackSingleDrawBothEyes))
            {
                m_Implementation->Draw(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
                break;
            }
            // Starts with the eye already current, so drawing both eyes costs one switch, not two.
            // From eye 0 it draws left, switches and draws right; the next draw then goes right,
            // left. If only the other eye is active, the first draw is skipped and the switch
            // still happens. A current eye of 2 counts as left.
            const int current = m_CurrentEye == 1 ? 1 : 0;
            if ((mask & (current == 0 ? kStereoActiveEyeLeft : kStereoActiveEyeRight)) != 0)
                m_Implementation->Draw(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
            if ((mask & (current == 0 ? kStereoActiveEyeRight : kStereoActiveEyeLeft)) != 0)
            {
                SwitchEye();
                m_Implementation->Draw(indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, vertexDeclaration, channelMask, 0);
            }
            break;
        }
        default:
            break;
    }
}

void StereoSupport::SwitchEye()
{
    // Updated first, because the rectangles below are picked by the new eye. The shared value 2
    // goes to 1, which agrees with Draw treating it as left.
    m_CurrentEye = m_CurrentEye == 1 ? 0 : 1;
    m_Implementation->SetViewport(m_Viewports[m_CurrentEye]);
    if (m_Device != nullptr && m_Device->IsScissorEnabled())
        m_Implementation->SetScissorRect(m_ScissorRects[m_CurrentEye]);
    m_Implementation->SetCurrentEye(m_CurrentEye, true);
}

void StereoSupport::AfterDraw()
{
    // The condition and mask are read from the device again, so neither the mode nor the active
    // eye may change between BeforeDraw and this call; otherwise the zeroed entries would not be
    // restored.
    if (!MasksInstancedEye())
        return;
    const int mask = m_Device->GetStereoActiveEye();
    m_DrawEyeFlag = 1;
    const int other = mask & 1;
    const uint32_t offset = static_cast<uint32_t>(other) * 64;
    // Puts back the two matrices BeforeDraw zeroed, taken from the untouched image.
    UploadMatrix(kStereoBlockLeftRight, kStereoImageProjection + offset, m_LeftRightImage.projection[other]);
    UploadMatrix(kStereoBlockLeftRight, kStereoImageViewProjection + offset, m_LeftRightImage.viewProjection[other]);
    if (mask == kStereoActiveEyeRight)
    {
        // BeforeDraw bound the right eye's rectangles for this case; the left eye's are the ones
        // left bound between draws.
        m_Implementation->SetViewport(m_Viewports[0]);
        if (m_Device->IsScissorEnabled())
            m_Implementation->SetScissorRect(m_ScissorRects[0]);
    }
}
