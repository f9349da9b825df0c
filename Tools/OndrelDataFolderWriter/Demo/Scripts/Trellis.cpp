/*
 * Counts updates and, in a single one of them, writes one log line about the children of its own
 * transform. Update builds that line piece by piece, first the row's name and child count, then
 * one entry per child that has a rect transform. In the other updates it only counts.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Trellis.h"

#include <cstdio>
#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"

namespace Brelloq::Demo
{
void Trellis::Update()
{
    // The equality lets one update through: counting from 0, a reportAfter of 3 reports in the
    // third update, and 0 never matches.
    if (++m_Updates != reportAfter)
        return;
    mr::Ref<OndrelEngine::RectTransform> row = mr::As<OndrelEngine::RectTransform>(get_transform());
    if (!row)
    {
        OndrelEngine::Debug::Log(mr::String::FromUtf8("Trellis: the row has no rect transform"));
        return;
    }
    char entry[128];
    std::snprintf(entry, sizeof(entry), "Trellis: row %s of %d tiles", get_name().ToUtf8().c_str(), row->get_childCount());
    std::string text = entry;
    for (int32_t i = 0; i < row->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::RectTransform> tile = mr::As<OndrelEngine::RectTransform>(row->GetChild(i));
        if (!tile)
            continue;
        // The left edge counts from the row's left edge (the group anchors its children there).
        const float left = tile->get_anchoredPosition().x - tile->get_pivot().x * tile->get_sizeDelta().x;
        // With anchored x 60, pivot 0.5 and size 40, left is 60 - 0.5 * 40 = 40. The buffer is
        // reused for each tile, so its text is appended before the next pass.
        std::snprintf(entry, sizeof(entry), "%s %s at %g width %g height %g", i == 0 ? ":" : ",", tile->get_name().ToUtf8().c_str(),
            double(left), double(tile->get_rect().get_width()), double(tile->get_rect().get_height()));
        text += entry;
    }
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Trellis, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Trellis");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
