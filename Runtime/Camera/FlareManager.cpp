/*
 * Fades lens flares in and out per camera, depending on whether they are on screen and
 * unobstructed, and draws the lit ones as textured quads. Flare records sit in slots whose index
 * is the handle, and each registered camera has a brightness array parallel to them. RenderFlares
 * drives a frame: UpdateVisibility casts rays in jobs and steps the current camera's brightness,
 * then geometry jobs write the quads and the draws are grouped by texture. FlareLayer registers
 * its camera with the global manager; a camera that was not added has no array and gets no flares.
 */
#include "Runtime/Camera/FlareManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lighting/RenderSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace FlareManagerDetail
{
FlareManager* g_FlareManager = nullptr;
FlareAssetResolver g_AssetResolver = nullptr;
// Ray length for directional flares, which have no distance of their own: a collider farther from
// the camera than this does not dim them.
constexpr float kDirectionalRayLength = 10000.0f;

// One occlusion job: up to ten flares of the current camera.
struct VisibilityRecord
{
    struct Entry
    {
        // Points into the camera's array in m_Brightness, so that array must not grow or be erased
        // until the jobs have been waited for.
        float* brightness;
        Vector3f viewportPoint;
        // World position, or for a directional flare the direction its transform faces; the ray
        // then goes the opposite way.
        Vector3f position;
        uint32_t ignoreMask;
        float fadeSpeed;
        bool directional;
    };
    Entry entries[kFlaresPerVisibilityJob];
    int count;
    float farPlane;
    Vector3f cameraPosition;
    float deltaTime;
};

// One flare's draw data, and the elements after it in the same block.
struct FlareDrawData
{
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;
    // Strength times the camera's current brightness, before fog.
    float brightness;
    ColorRGBAf color;
    int32_t textureLayout;
    float fogDensity;
    float twiceNear;
    bool directional;
    bool useFog;
    bool stereo;
    bool linear;
    Vector3f position;
    Vector2f halfTexel;
    int32_t elementCount;
    // Points into the same block, so freeing the block frees the elements too.
    const FlareElement* elements;
};

// Head of the block that FlareGeometryJob gets as user data. draws and records are parallel arrays
// of count entries, and the job index picks the same entry in both.
struct FlareJobData
{
    int count;
    FlareDrawData* draws;
    DynamicVBOJobRecord* records;
};

// Gives null for id 0, for an id that no longer resolves and for an object that is not a
// Transform; UpdateVisibility then keeps the flare's last position.
Transform* TransformFromID(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->IsDerivedFrom(&ClassType::Transform) ? static_cast<Transform*>(object) : nullptr;
}

// Sets ok to false and returns a zero vector when the length is too small, infinite or NaN, so
// callers can choose another axis instead of dividing by almost nothing.
Vector3f FlareNormalized(const Vector3f& v, bool& ok)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    ok = length > 1e-5f && std::isfinite(length);
    return ok ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Reads only the upper three rows and does no perspective divide, so it suits affine matrices, not
// projections.
Vector3f FlareMultiplyPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
        m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
        m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Leaves out the translation column: a direction turns with the camera but does not shift with its
// position.
Vector3f FlareMultiplyVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
        m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// Handles one record per index. Each flare occupies a single entry, so the jobs write to different
// floats and need no lock. A flare outside the viewport casts no ray and keeps the target 0, which
// makes it fade out rather than vanish.
void FlareVisibilityJob(void* userData, unsigned index)
{
    VisibilityRecord& record = static_cast<VisibilityRecord*>(userData)[index];
    IRaycast* raycast = GetIRaycast();
    IPhysics2D* physics2D = GetIPhysics2D();
    for (int i = 0; i < record.count; ++i)
    {
        VisibilityRecord::Entry& e = record.entries[i];
        float target = 0.0f;
        if (IsFlareInViewport(e.viewportPoint, e.directional, record.farPlane))
        {
            Vector3f direction;
            float length;
            if (e.directional)
            {
                direction = Vector3f(-e.position.x, -e.position.y, -e.position.z);
                length = kDirectionalRayLength;
            }
            else
            {
                const Vector3f d(e.position.x - record.cameraPosition.x, e.position.y - record.cameraPosition.y, e.position.z - record.cameraPosition.z);
                length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                bool ok = false;
                direction = FlareNormalized(d, ok);
            }
            target = 1.0f;
            // The flare names the layers that do not block it, while the queries want the layers
            // to hit: ignore mask 4 gives a mask with every bit set but bit 2.
            const int32_t mask = static_cast<int32_t>(~e.ignoreMask);
            RaycastHit hit;
            if (raycast != nullptr && raycast->Raycast(Ray(record.cameraPosition, direction), mask, 0, hit, length))
                target = 0.0f;
            RaycastHit2DRecord hit2D;
            // The 2D scene is asked only when no 3D collider was hit. With neither physics module
            // present nothing blocks the flare and the target stays 1.
            if (target == 1.0f && physics2D != nullptr && physics2D->GetRayIntersection(record.cameraPosition, direction, length, mask, hit2D))
                target = 0.0f;
        }
        *e.brightness = StepFlareBrightness(*e.brightness, target, e.fadeSpeed, record.deltaTime);
    }
}

// The corners of the element's quad with their texture coordinates (screen or world space).
void BuildFlareScreenQuad(const Vector3f& p, float sx, float sy, const float A[2], const float B[2], ColorRGBA32 color, ScreenSpaceVertex* out)
{
    // With sx = sy the corners form an axis-aligned square. Swapping sx and sy turns the offset by
    // a quarter from corner to corner, so the third corner lies along (sx, sy): sx = 1.4, sy = 0
    // gives a diamond with out[2] at p.x + 1.4.
    out[0] = {p.x - sx, p.y - sy, p.z, color, B[0], A[1]};
    out[1] = {p.x + sy, p.y - sx, p.z, color, A[0], A[1]};
    out[2] = {p.x + sx, p.y + sy, p.z, color, A[0], B[1]};
    out[3] = {p.x - sy, p.y + sx, p.z, color, B[0], B[1]};
}

// Used in stereo: takes the camera-space centre back to world space and builds the quad there,
// because the device's own view matrices are still applied to it afterwards.
void BuildFlareWorldQuad(const FlareDrawData& d, const Vector3f& p, float sx, float sy, bool rotate, const float A[2], const float B[2],
    ColorRGBA32 color, ScreenSpaceVertex* out)
{
    const Matrix4x4f& inverse = d.cameraToWorld;
    const Vector3f w = FlareMultiplyPoint(inverse, p);
    // In the camera-to-world matrix the fourth column is the camera's position and the second its
    // up axis.
    const Vector3f cameraPosition(inverse.Get(0, 3), inverse.Get(1, 3), inverse.Get(2, 3));
    const Vector3f toCamera(cameraPosition.x - w.x, cameraPosition.y - w.y, cameraPosition.z - w.z);
    const Vector3f cameraUp(inverse.Get(0, 1), inverse.Get(1, 1), inverse.Get(2, 1));
    bool ok = false;
    // The cross product vanishes when the line to the camera is parallel to the world Y axis, as
    // for a rotating element straight overhead; the camera's up axis is tried next. If that fails
    // too, as with a centre at the camera itself, the world X and Y axes are used.
    Vector3f right = FlareNormalized(Cross(rotate ? Vector3f(0.0f, 1.0f, 0.0f) : cameraUp, toCamera), ok);
    if (!ok)
        right = FlareNormalized(Cross(cameraUp, toCamera), ok);
    Vector3f up = Cross(toCamera, right);
    if (!ok)
    {
        right = Vector3f(1.0f, 0.0f, 0.0f);
        up = Vector3f(0.0f, 1.0f, 0.0f);
    }
    const auto at = [&](float r, float u) { return Vector3f(w.x + right.x * r + up.x * u, w.y + right.y * r + up.y * u, w.z + right.z * r + up.z * u); };
    const Vector3f v0 = at(-sx, -sy), v1 = at(sy, -sx), v2 = at(sx, sy), v3 = at(-sy, sx);
    out[0] = {v0.x, v0.y, v0.z, color, A[0], A[1]};
    out[1] = {v1.x, v1.y, v1.z, color, B[0], A[1]};
    out[2] = {v2.x, v2.y, v2.z, color, B[0], B[1]};
    out[3] = {v3.x, v3.y, v3.z, color, A[0], B[1]};
}

// Turns a gamma-encoded channel into a linear one; 128 becomes roughly 55. The caller leaves alpha
// out, since alpha is not gamma-encoded.
uint8_t FlareDecodeGammaByte(uint8_t value)
{
    return ColorRGBA32::ToByte(GammaToLinearSpace(static_cast<float>(value) / 255.0f));
}

// Writes one flare's vertices through its own record's pointer, four per element. The number
// written has to match the vertexCount that RenderFlares put in the record; both come from
// elementCount.
void FlareGeometryJob(void* userData, unsigned index)
{
    const FlareJobData& data = *static_cast<const FlareJobData*>(userData);
    const FlareDrawData& d = data.draws[index];
    ScreenSpaceVertex* out = static_cast<ScreenSpaceVertex*>(data.records[index].vertexWritePointer);
    if (out == nullptr)
        return;
    Vector3f c;
    if (d.directional)
    {
        // A point at twice the near distance towards the light.
        const float k = -d.twiceNear;
        c = FlareMultiplyVector(d.worldToCamera, Vector3f(d.position.x * k, d.position.y * k, d.position.z * k));
    }
    else
        c = FlareMultiplyPoint(d.worldToCamera, d.position);
    // Direction from the view axis to the flare, used to turn rotating elements. A flare on the
    // axis has none, so (1, 0) stands in and avoids a division by zero.
    const float rl = std::sqrt(c.x * c.x + c.y * c.y);
    const Vector2f r = rl > 1e-5f ? Vector2f(c.x / rl, c.y / rl) : Vector2f(1.0f, 0.0f);
    float b = d.brightness;
    // Squared exponential fog over view depth: density 0.01 at depth 100 gives exp(-1), about
    // 0.37.
    if (d.useFog)
        b *= std::exp(-(d.fogDensity * d.fogDensity) * c.z * c.z);
    // The colours below are multiplied in gamma space, so the factor is encoded to match; for
    // linear rendering the finished bytes are decoded again. Zooming elements take their size from
    // the unencoded b.
    const float g = LinearToGammaSpace(b);
    for (int i = 0; i < d.elementCount; ++i)
    {
        const FlareElement& e = d.elements[i];
        float cell[4];
        GetFlareTextureCell(d.textureLayout, e.imageIndex, d.halfTexel, cell);
        // Cells are measured downwards from the top of the texture while v runs upwards, hence 1 -
        // t.
        const float A[2] = {cell[0], 1.0f - cell[1]};
        const float B[2] = {cell[2], 1.0f - cell[3]};
        // Scaling by depth cancels the perspective divide, so an element keeps its screen size at
        // any distance. With zoom it also shrinks as the flare dims: b = 0.5 halves it.
        const float h = c.z * e.size * (e.zoom ? b * 0.01f : 0.01f);
        float sx = h, sy = h;
        if (e.rotate)
        {
            // 1.4 is close to the square root of 2, so the corners stay about as far from the
            // centre as in the unrotated square. For h = 1 and r = (0.6, 0.8) the third corner is
            // offset by (0.84, 1.12), straight along r.
            sx = 1.4f * h * r.x;
            sy = 1.4f * h * r.y;
        }
        ColorRGBAf color = e.color;
        if (e.useLightColor)
        {
            color = ColorRGBAf(color.r * d.color.r, color.g * d.color.g, color.b * d.color.b, color.a * d.color.a);
            if (e.fade)
                color = ColorRGBAf(color.r * g, color.g * g, color.b * g, color.a * g);
        }
        else
            color = ColorRGBAf(color.r * g, color.g * g, color.b * g, color.a * g);
        ColorRGBA32 bytes(color);
        if (d.linear)
            bytes = ColorRGBA32(FlareDecodeGammaByte(bytes.r), FlareDecodeGammaByte(bytes.g), FlareDecodeGammaByte(bytes.b), bytes.a);
        // Places the element on the line through the flare and the view centre: position 0 is on
        // the flare, 1 at the centre, 2 mirrored beyond it. For c = (0.4, 0.2) and position 1.5 it
        // lands at (-0.2, -0.1).
        const Vector3f p((1.0f - e.position) * c.x, (1.0f - e.position) * c.y, c.z);
        if (d.stereo)
            BuildFlareWorldQuad(d, p, sx, sy, e.rotate != 0, A, B, bytes, out);
        else
            BuildFlareScreenQuad(p, sx, sy, A, B, bytes, out);
        out += 4;
    }
}

// One call is enough because the draw data, job records and elements share a single allocation.
void FreeFlareJobData(void* userData)
{
    ONDREL_FREE(kMemTempJobAlloc, userData);
}

// Evaluated during static initialisation for its side effect, which hands the class system
// FlareLayer's factory and size.
const bool kFlareLayerAttached = AttachClassImplementation(ClassType::FlareLayer,
    ClassImplementation{&FlareLayer::Produce, static_cast<int32_t>(sizeof(FlareLayer)), nullptr, nullptr, nullptr});
} // namespace FlareManagerDetail

using namespace FlareManagerDetail;

// Returns the resolver it replaces so a caller can put it back. While it is null, RenderFlares
// still updates visibility, so fades go on, but it draws nothing.
FlareAssetResolver SetFlareAssetResolver(FlareAssetResolver resolver)
{
    FlareAssetResolver previous = g_AssetResolver;
    g_AssetResolver = resolver;
    return previous;
}

// Fills cell with left, top, right and bottom in texture units, top counted from 0 downwards. The
// index is not checked against the number of images the layout holds.
void GetFlareTextureCell(int layout, int i, const Vector2f& half, float cell[4])
{
    const float hx = half.x, hy = half.y;
    float u0, t0, u1, t1;
    if (layout == 0)
    {
        if (i == 0)
        {
            u0 = hx, t0 = hy, u1 = 1.0f - hx, t1 = 0.5f - hy;
        }
        else
        {
            // Images 1 to 4 fill the lower half as two columns of quarter-height rows: i = 3 gives
            // k = 2, column 0, row 1, so u 0 to 0.5 and t 0.75 to 1 before the half-texel inset.
            const int k = i - 1, col = k % 2, row = k / 2;
            u0 = col * 0.5f + hx, t0 = 0.5f + row * 0.25f + hy, u1 = (col + 1) * 0.5f - hx, t1 = 0.5f + (row + 1) * 0.25f - hy;
        }
    }
    else if (layout == 1)
    {
        if (i == 0)
        {
            u0 = 0.0f, t0 = 0.0f, u1 = 1.0f - hx, t1 = 0.5f - hy;
        }
        else if (i == 1)
        {
            u0 = 0.0f, t0 = 0.5f, u1 = 0.5f - hx, t1 = 0.75f - hy;
        }
        else if (i == 2)
        {
            u0 = 0.0f, t0 = 0.75f, u1 = 0.5f - hx, t1 = 1.0f - hy;
        }
        else
        {
            // Images from 3 on fill the lower right quarter in two columns of eighth-height rows:
            // i = 6 gives k = 3, column 1, row 1, so u 0.75 to 1 and t 0.625 to 0.75 before the
            // inset.
            const int k = i - 3, col = k % 2, row = k / 2;
            u0 = 0.5f + col * 0.25f + hx, t0 = 0.5f + row * 0.125f + hy, u1 = 0.5f + (col + 1) * 0.25f - hx, t1 = 0.5f + (row + 1) * 0.125f - hy;
        }
    }
    else
    {
        // Layouts from 2 up are square grids with layout - 1 cells a side: layout 4 with i = 5
        // gives n = 3, column 2, row 1, so u 2/3 to 1 and t 1/3 to 2/3 before the inset.
        const int n = layout - 1, col = i % n, row = i / n;
        const float fn = static_cast<float>(n);
        u0 = col / fn + hx, t0 = row / fn + hy, u1 = (col + 1) / fn - hx, t1 = (row + 1) / fn - hy;
    }
    cell[0] = u0, cell[1] = t0, cell[2] = u1, cell[3] = t1;
}

float StepFlareBrightness(float b, float target, float fadeSpeed, float dt)
{
    const float step = fadeSpeed * dt;
    if (target > b)
        return std::min(b + step, 1.0f);
    if (target < b)
        return std::max(b - step * 0.5f, 0.0f);
    return b;
}

bool IsFlareInViewport(const Vector3f& p, bool directional, float farPlane)
{
    // Written so that NaN coordinates are outside. A point behind the camera projects mirrored
    // into the viewport (one straight behind lands on its centre), so it counts only in front.
    if (!(p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f && p.z > 0.0f))
        return false;
    // A directional flare has no distance, so the far plane does not apply to it.
    return directional || p.z < farPlane;
}

FlareManager::FlareManager() : m_Records(kMemRenderer) {}

FlareManager::~FlareManager()
{
    DestroyBuiltinEffectMaterial(m_MaterialID);
}

// Takes the first free slot, otherwise appends one. No method here erases a record, so handles
// stay valid while others are freed. With slots 0 and 2 in use out of three, the next handle is 1.
int FlareManager::AddFlare(int32_t systemIndex)
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].inUse)
            continue;
        m_Records[i].inUse = 1;
        // The slot's earlier flare may have left brightness behind in any camera; zeroing it makes
        // the new one start dark.
        for (auto& [camera, brightness] : m_Brightness)
            brightness[i] = 0.0f;
        return static_cast<int>(i);
    }
    FlareRecord record;
    record.systemIndex = systemIndex;
    record.inUse = 1;
    m_Records.push_back(record);
    // Keeps the cameras' arrays as long as m_Records, since both are indexed by handle.
    for (auto& [camera, brightness] : m_Brightness)
        brightness.push_back(0.0f);
    return static_cast<int>(m_Records.size() - 1);
}

// Ignores an out-of-range handle. The position is not set here; UpdateVisibility takes it from the
// transform. The slot is marked in use again, so a handle must not be passed after FreeFlare, when
// the slot may belong to another flare.
void FlareManager::UpdateFlare(int handle, int32_t flareAsset, Transform* transform, bool directional, const ColorRGBAf& color, uint32_t ignoreMask,
    float strength, float fadeSpeed)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Records.size())
        return;
    FlareRecord& r = m_Records[static_cast<size_t>(handle)];
    r.flare = flareAsset;
    SetFlareTransform(handle, transform);
    r.directional = directional ? 1 : 0;
    r.color = color;
    r.ignoreMask = ignoreMask;
    r.strength = strength;
    r.fadeSpeed = fadeSpeed;
    r.inUse = 1;
}

// Only drops the transform and marks the slot free, so the arrays keep their lengths and other
// handles their meaning.
void FlareManager::FreeFlare(int handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Records.size())
        return;
    SetFlareTransform(handle, nullptr);
    m_Records[static_cast<size_t>(handle)].inUse = 0;
}

// Stores the instance id instead of the pointer, so a transform destroyed later fails to resolve
// rather than leaving a dangling pointer. Null is stored as 0.
void FlareManager::SetFlareTransform(int handle, Transform* transform)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_Records.size())
        m_Records[static_cast<size_t>(handle)].transform = transform != nullptr ? transform->GetInstanceID() : 0;
}

// Adding a camera a second time restarts its flares from dark: clearing first makes the resize
// refill every entry with 0, not just those added at the end.
void FlareManager::AddCamera(Camera& camera)
{
    dynamic_array<float>& brightness = m_Brightness.try_emplace(&camera, kMemRenderer).first->second;
    brightness.clear();
    brightness.resize_initialized(m_Records.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Brightness.erase(&camera);
}

// -1 lies outside the 0 to 1 range of the fades, so it tells an unknown camera or handle from a
// flare that is fully dark.
float FlareManager::GetBrightness(Camera& camera, int handle) const
{
    auto found = m_Brightness.find(&camera);
    if (found == m_Brightness.end() || handle < 0 || static_cast<size_t>(handle) >= found->second.size())
        return -1.0f;
    return found->second[static_cast<size_t>(handle)];
}

void FlareManager::SetBrightness(Camera& camera, int handle, float value)
{
    auto found = m_Brightness.find(&camera);
    if (found != m_Brightness.end() && handle >= 0 && static_cast<size_t>(handle) < found->second.size())
        found->second[static_cast<size_t>(handle)] = value;
}

// Advances the fades of the current camera only. It waits for its jobs before returning, because
// the job records are local and hold pointers into the brightness array.
void FlareManager::UpdateVisibility()
{
    m_LastVisibilityJobs = 0;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    auto found = camera != nullptr ? m_Brightness.find(camera) : m_Brightness.end();
    if (found == m_Brightness.end())
        return;
    dynamic_array<float>& brightness = found->second;
    dynamic_array<VisibilityRecord> records(kMemTempJobAlloc);
    // Outside a playing world the step is a whole second, so a flare with fadeSpeed 1 or more
    // reaches full brightness in one call.
    const float dt = IsWorldPlaying() && GetTimeManagerIfExists() != nullptr ? GetTimeManagerIfExists()->GetDeltaTime() : 1.0f;
    const Vector3f cameraPosition = camera->GetPosition();
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        FlareRecord& r = m_Records[i];
        if (!r.inUse)
            continue;
        if (Transform* transform = TransformFromID(r.transform))
            r.position = r.directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
        // Opens a new record when the last is full: 23 flares in use make records of 10, 10 and 3,
        // hence three jobs.
        if (records.empty() || records.back().count == kFlaresPerVisibilityJob)
        {
            VisibilityRecord record;
            record.count = 0;
            record.farPlane = camera->GetFar();
            record.cameraPosition = cameraPosition;
            record.deltaTime = dt;
            records.push_back(record);
        }
        VisibilityRecord& record = records.back();
        VisibilityRecord::Entry& e = record.entries[record.count++];
        e.brightness = &brightness[i];
        const Vector3f target = r.directional ? Vector3f(cameraPosition.x + r.position.x, cameraPosition.y + r.position.y, cameraPosition.z + r.position.z)
                                              : r.position;
        e.viewportPoint = camera->WorldToViewportPoint(target);
        e.position = r.position;
        e.ignoreMask = r.ignoreMask;
        e.fadeSpeed = r.fadeSpeed;
        e.directional = r.directional != 0;
    }
    if (records.empty())
        return;
    IPhysics* physics = GetIPhysics();
    IPhysics2D* physics2D = GetIPhysics2D();
    // Pending transform changes are pushed to physics here, before the jobs start, so that the
    // rays meet the colliders where they are now.
    if (physics != nullptr && physics->GetAutoSyncTransforms())
        physics->AutoSyncTransforms();
    if (physics2D != nullptr && physics2D->GetAutoSyncTransforms())
        physics2D->AutoSyncTransforms();
    // Auto sync is remembered and switched off while the jobs run, so that their queries do not
    // start a sync from a worker thread; after the fence each module gets its own setting back.
    const bool sync3D = physics != nullptr && physics->GetAutoSyncTransforms();
    const bool sync2D = physics2D != nullptr && physics2D->GetAutoSyncTransforms();
    if (physics != nullptr)
        physics->SetAutoSyncTransforms(false);
    if (physics2D != nullptr)
        physics2D->SetAutoSyncTransforms(false);
    JobFence fence;
    ScheduleJobForEach(fence, &FlareVisibilityJob, records.data(), static_cast<int>(records.size()));
    SyncFence(fence);
    if (physics != nullptr)
        physics->SetAutoSyncTransforms(sync3D);
    if (physics2D != nullptr)
        physics2D->SetAutoSyncTransforms(sync2D);
    m_LastVisibilityJobs = static_cast<int>(records.size());
}

Material* FlareManager::GetMaterial()
{
    return GetBuiltinEffectMaterial(GraphicsSettings::kBuiltinLensFlare, m_MaterialID);
}

// Without a material or a current camera it returns before UpdateVisibility, so the fades stand
// still as well. The other early checks come before the block is allocated and so have nothing to
// free.
void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    m_LastDrawCount = 0;
    m_LastVisibilityJobs = 0;
    Material* material = GetMaterial();
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (material == nullptr || camera == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    const RenderSettings* settings = GetRenderSettings();
    const float fogDensity = settings != nullptr && settings->m_Fog ? settings->m_FogDensity : 0.0f;
    const float nearPlane = camera->GetNear();
    UpdateVisibility();

    auto found = m_Brightness.find(camera);
    if (m_Records.empty() || found == m_Brightness.end() || g_AssetResolver == nullptr)
        return;
    const dynamic_array<float>& brightness = found->second;
    struct Visible
    {
        int slot;
        FlareAssetData asset;
        Texture* texture;
    };
    dynamic_array<Visible> visible(kMemTempAlloc);
    int elementTotal = 0;
    for (size_t i = 0; i < m_Records.size() && i < brightness.size(); ++i)
    {
        const FlareRecord& r = m_Records[i];
        FlareAssetData asset;
        // Only lit flares have their asset resolved; the negated comparison also turns away NaN.
        if (!r.inUse || !(brightness[i] > 0.0f) || !g_AssetResolver(r.flare, asset) || asset.elementCount <= 0)
            continue;
        Object* textureObject = asset.texture != 0 ? Object::IDToPointer(asset.texture) : nullptr;
        if (textureObject == nullptr && asset.texture != 0)
            textureObject = Object::IDToPointerLoad(asset.texture);
        if (textureObject == nullptr || !textureObject->IsDerivedFrom(&ClassType::Texture))
            continue;
        visible.push_back(Visible{static_cast<int>(i), asset, static_cast<Texture*>(textureObject)});
        elementTotal += asset.elementCount;
    }
    GfxDevice* device = GetGfxDevice();
    MeshVertexFormat* format = GetScreenSpaceVertexFormat();
    if (visible.empty() || device == nullptr || format == nullptr)
        return;

    // One block: the job data, the per-flare draw data, the job records and every element.
    const int count = static_cast<int>(visible.size());
    // Each offset is rounded up to a multiple of 16 so that the array behind it starts aligned: 24
    // becomes (24 + 15) & ~15 = 32.
    const size_t drawsOffset = (sizeof(FlareJobData) + 15) & ~size_t(15);
    const size_t recordsOffset = (drawsOffset + sizeof(FlareDrawData) * size_t(count) + 15) & ~size_t(15);
    const size_t elementsOffset = (recordsOffset + sizeof(DynamicVBOJobRecord) * size_t(count) + 15) & ~size_t(15);
    uint8_t* memory = static_cast<uint8_t*>(ONDREL_MALLOC(kMemTempJobAlloc, elementsOffset + sizeof(FlareElement) * size_t(elementTotal)));
    FlareJobData* data = new (memory) FlareJobData{count, reinterpret_cast<FlareDrawData*>(memory + drawsOffset),
        reinterpret_cast<DynamicVBOJobRecord*>(memory + recordsOffset)};
    FlareElement* elements = reinterpret_cast<FlareElement*>(memory + elementsOffset);
    const bool stereo = camera->GetStereoEnabled();
    const bool linear = GetActiveColorSpace() == 1;
    for (int k = 0; k < count; ++k)
    {
        const Visible& v = visible[static_cast<size_t>(k)];
        const FlareRecord& r = m_Records[static_cast<size_t>(v.slot)];
        // The jobs read this copy, so they do not depend on the asset's own array staying
        // unchanged while they run.
        std::memcpy(static_cast<void*>(elements), v.asset.elements, sizeof(FlareElement) * size_t(v.asset.elementCount));
        const Vector2f texel = v.texture->GetTexelSize();
        FlareDrawData& d = *new (&data->draws[k]) FlareDrawData{worldToCamera, cameraToWorld, r.strength * brightness[static_cast<size_t>(v.slot)],
            r.color, v.asset.textureLayout, fogDensity, 2.0f * nearPlane, r.directional != 0, v.asset.useFog, stereo, linear, r.position,
            Vector2f(0.5f * texel.x, 0.5f * texel.y), v.asset.elementCount, elements};
        elements += v.asset.elementCount;
        DynamicVBOJobRecord& record = *new (&data->records[k]) DynamicVBOJobRecord();
        record.vertexCount = static_cast<uint32_t>(4 * d.elementCount);
        record.vertexStride = sizeof(ScreenSpaceVertex);
        record.indexStride = 2;
    }
    DynamicVBOChunkHandle chunk;
    // The block goes with the jobs from here, and FreeFlareJobData is passed along to release it.
    // This method must not free or read it again, not even on the return below; the draw loop
    // works from visible instead.
    device->ScheduleDynamicVBOGeometryJobs(&FlareGeometryJob, &FreeFlareJobData, nullptr, data, data->records, count, kPrimitiveQuads, &chunk);
    if (chunk.IsEmpty())
        return;

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    // Outside stereo the vertices are already in camera space, so the view matrix must not move
    // them again. In stereo they are in world space and need the view that is set.
    if (!stereo)
        device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetWorldMatrix(MathConstants::Identity4x4());
    const FastPropertyName flareTexture(GetPropertyNameId("_FlareTexture"));
    ShaderPassContext* context = GetSharedPassContext();
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    uint32_t groupFirst = 0, groupCount = 0, vertex = 0;
    uint32_t requested = 0;
    bool passSet = false;
    Texture* current = nullptr;
    // Draws the vertices gathered since the last texture change. It has to run before the next
    // SetPass, because it relies on the current pass and on that pass's channels in requested.
    const auto drawGroup = [&]() {
        if (groupCount == 0 || !passSet)
            return;
        DynamicVBOChunkRange range;
        range.vertexStride = sizeof(ScreenSpaceVertex);
        range.firstVertex = groupFirst;
        range.vertexCount = groupCount;
        range.indexSize = 2;
        // Two triangles per quad: 20 vertices are 5 quads and 30 indices.
        range.indexCount = groupCount / 4 * 6;
        device->GetDynamicVBO().DrawChunk(chunk, requested, format->GetAvailableChannels(), format->GetVertexDeclaration(requested, nullptr, false),
            &range, 1);
        ++m_LastDrawCount;
    };
    for (int k = 0; k < count && context != nullptr; ++k)
    {
        const Visible& v = visible[static_cast<size_t>(k)];
        const uint32_t vertices = static_cast<uint32_t>(4 * v.asset.elementCount);
        // Only neighbouring flares with the same texture share a draw. With 3 and 2 elements on
        // one texture and then 4 on another, the groups are vertices 0 to 19 and 20 to 35.
        if (v.texture != current)
        {
            drawGroup();
            groupFirst = vertex;
            groupCount = 0;
            current = v.texture;
            context->properties.SetTexture(FastTexturePropertyName(flareTexture), v.texture);
            const int channels = material->SetPass(0, *context, subShader);
            // A group whose pass cannot be set is left out, but vertex still advances, so later
            // groups keep pointing at their own vertices.
            passSet = channels >= 0;
            requested = passSet ? static_cast<uint32_t>(channels) : 0;
        }
        groupCount += vertices;
        vertex += vertices;
    }
    // The loop draws a group only when the texture changes, so the last one is still pending here.
    drawGroup();
    if (!stereo)
        device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

FlareManager* GetFlareManager()
{
    return g_FlareManager;
}

void CreateFlareManager()
{
    if (g_FlareManager == nullptr)
        g_FlareManager = ONDREL_NEW(FlareManager, kMemRenderer)();
}

// Clearing the pointer makes GetFlareManager return null and lets CreateFlareManager build a new
// manager later.
void DestroyFlareManager()
{
    ONDREL_DELETE(g_FlareManager, kMemRenderer);
    g_FlareManager = nullptr;
}

const TypeRecord* FlareLayer::GetType() const
{
    return &ClassType::FlareLayer;
}

Object* FlareLayer::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(FlareLayer, label)(label);
}

// The manager is created even when the object has no camera; only the registration depends on one.
void FlareLayer::AddToManager()
{
    GameObject* go = GetGameObject();
    Camera* camera = go != nullptr ? static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera)) : nullptr;
    CreateFlareManager();
    if (camera != nullptr)
        GetFlareManager()->AddCamera(*camera);
}

// The manager may already be destroyed by now, and unlike AddToManager this does not create one.
void FlareLayer::RemoveFromManager()
{
    GameObject* go = GetGameObject();
    Camera* camera = go != nullptr ? static_cast<Camera*>(go->QueryComponentByType(ClassType::Camera)) : nullptr;
    if (camera != nullptr && GetFlareManager() != nullptr)
        GetFlareManager()->RemoveCamera(*camera);
}
