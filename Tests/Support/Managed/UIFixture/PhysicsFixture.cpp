/*
 * Answers ray queries from hits that a test has placed in g_Physics, without tracing anything:
 * rays, origins and directions are ignored. Each fake query first logs its name, distance and
 * mask, then returns the first hit, a new array of all hits, or a count after filling the caller's
 * buffer. The 3D and 2D classes share one call list, which keeps growing until a test clears it.
 * The WrongPhysics3D methods neither read nor change that state.
 */
#include "Tests/Support/Managed/UIFixture/PhysicsFixture.h"

#include <algorithm>

#include "Tests/Support/Managed/UIFixture/UIFixture.h"

namespace UIFixture
{
namespace
{
// std::to_string writes a float with six decimals, so distance 10 and mask 5 give "Raycast3D
// 10.000000 5". Expected strings have to use that form.
void Record(const char* query, float distance, int32_t mask)
{
    g_Physics.calls.push_back(std::string(query) + " " + std::to_string(distance) + " " + std::to_string(mask));
}

// Null and empty are separate answers: nullArrays gives null even when hits are set, while an
// empty hit list without it gives an array of length 0.
template <class Hit>
mr::Array<Hit> ArrayOf(const std::vector<Hit>& hits)
{
    if (g_Physics.nullArrays)
        return nullptr;
    mr::Array<Hit> array = mr::Array<Hit>::New(int32_t(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
        array[int32_t(i)] = hits[i];
    return array;
}

// Copies as many hits as fit and leaves later elements untouched. With 6 hits and a buffer of 4 it
// writes 4; a reportedExtra of 2 then makes it return 6, a count larger than the buffer.
template <class Hit>
int32_t Fill(const std::vector<Hit>& hits, mr::Array<Hit> buffer)
{
    // Logged on each call, so a test can see whether the caller came back with a buffer of another
    // length.
    g_Physics.bufferLengths.push_back(buffer.get_Length());
    const int32_t written = std::min(int32_t(hits.size()), buffer.get_Length());
    for (int32_t i = 0; i < written; ++i)
        buffer[i] = hits[size_t(i)];
    return written + g_Physics.reportedExtra;
}
} // namespace

bool FakePhysics3D::Raycast(Ray, RaycastHit& hit, float distance, int32_t mask)
{
    Record("Raycast3D", distance, mask);
    // On a miss, hit keeps whatever the caller had in it.
    if (g_Physics.hits3D.empty())
        return false;
    hit = g_Physics.hits3D.front();
    return true;
}

Hits3D FakePhysics3D::RaycastAll(Ray, float distance, int32_t mask)
{
    Record("RaycastAll", distance, mask);
    return ArrayOf(g_Physics.hits3D);
}

int32_t FakePhysics3D::RaycastNonAlloc(Ray, Hits3D buffer, float distance, int32_t mask)
{
    Record("RaycastNonAlloc", distance, mask);
    return Fill(g_Physics.hits3D, buffer);
}

RaycastHit2D FakePhysics2D::Raycast(Vector2, Vector2, float distance, int32_t mask)
{
    Record("Raycast2D", distance, mask);
    // This query has no bool result, so a miss is a value-initialized hit.
    return g_Physics.hits2D.empty() ? RaycastHit2D{} : g_Physics.hits2D.front();
}

Hits2D FakePhysics2D::GetRayIntersectionAll(Ray, float distance, int32_t mask)
{
    Record("GetRayIntersectionAll", distance, mask);
    return ArrayOf(g_Physics.hits2D);
}

int32_t FakePhysics2D::GetRayIntersectionNonAlloc(Ray, Hits2D buffer, float distance, int32_t mask)
{
    Record("GetRayIntersectionNonAlloc", distance, mask);
    return Fill(g_Physics.hits2D, buffer);
}

// Differs from the fake query by lacking the RaycastHit reference.
bool WrongPhysics3D::Raycast(Ray, float, int32_t)
{
    return false;
}
// Differs by lacking the mask.
Hits3D WrongPhysics3D::RaycastAll(Ray, float)
{
    return nullptr;
}
// Differs in the buffer's element type, which is the 2D hit.
int32_t WrongPhysics3D::RaycastNonAlloc(Ray, Hits2D, float, int32_t)
{
    return 0;
}
} // namespace UIFixture

MR_DESCRIBE(UIFixture::FakePhysics3D, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "FakePhysics3D").Sealed();
    MR_STATIC_METHOD(c, Raycast, mr::Public);
    MR_STATIC_METHOD(c, RaycastAll, mr::Public);
    MR_STATIC_METHOD(c, RaycastNonAlloc, mr::Public);
}

MR_DESCRIBE(UIFixture::FakePhysics2D, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "FakePhysics2D").Sealed();
    MR_STATIC_METHOD(c, Raycast, mr::Public);
    MR_STATIC_METHOD(c, GetRayIntersectionAll, mr::Public);
    MR_STATIC_METHOD(c, GetRayIntersectionNonAlloc, mr::Public);
}

MR_DESCRIBE(UIFixture::WrongPhysics3D, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "WrongPhysics3D").Sealed();
    MR_STATIC_METHOD(c, Raycast, mr::Public);
    MR_STATIC_METHOD(c, RaycastAll, mr::Public);
    MR_STATIC_METHOD(c, RaycastNonAlloc, mr::Public);
}

MR_DESCRIBE(UIFixture::Anchor, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "Anchor");
    MR_CTOR(c, ctor);
}
