#include "Game/Camera/CameraViewpoint.h"

#include <algorithm>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"

namespace Brelloq
{
mr::Array<mr::Ref<CameraViewpoint>> CameraViewpoint::FindAllSorted()
{
    mr::Array<mr::Ref<CameraViewpoint>> found = OndrelEngine::Object::FindObjectsOfType<CameraViewpoint>();
    std::vector<mr::Ref<CameraViewpoint>> sorted;
    for (int32_t i = 0; i < found.get_Length(); ++i)
        sorted.push_back(found[i]);
    std::stable_sort(sorted.begin(), sorted.end(), [](const mr::Ref<CameraViewpoint>& a, const mr::Ref<CameraViewpoint>& b) {
        return mr::String::CompareOrdinal(a->get_name(), b->get_name()) < 0;
    });
    if (static_cast<int32_t>(sorted.size()) > kMaxViewpoints)
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"CameraViewpoint: the scene holds more than 9 camera viewpoints"_ms));
    mr::Array<mr::Ref<CameraViewpoint>> result = mr::Array<mr::Ref<CameraViewpoint>>::New(static_cast<int64_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i)
        result[static_cast<int64_t>(i)] = sorted[i];
    return result;
}

void CameraViewpoint::ApplyForScreen()
{
    camera = OndrelEngine::Camera::get_main();
    const OndrelEngine::Vector3 position = get_transform()->get_position();
    if (OndrelEngine::Screen::get_width() > OndrelEngine::Screen::get_height())
        landscapePosition = position;
    else
        portraitPosition = position;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraViewpoint, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraViewpoint");
    MR_FIELD(c, camera, mr::Private);
    MR_FIELD(c, portraitPosition, mr::Public);
    MR_FIELD(c, landscapePosition, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, FindAllSorted, mr::Public);
    MR_METHOD(c, ApplyForScreen, mr::Public);
}
