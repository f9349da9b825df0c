// Settings as stored scenes and scripts hold them, read through the script-field JSON reader past
// every setter: counts below 1, sizes that are not numbers or negative, ratios of 0, screens of 0,
// enumeration values out of range. Each gives a defined, finite layout, at most one warning per
// component and cause, and no exception out of a layout pass or "Update".
#include <cmath>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/UI/Layout/AspectRatioLock.h"
#include "Managed/OndrelEngine/UI/Layout/CellGridLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/LinearLayoutGroup.h"
#include "Managed/OndrelEngine/UI/Layout/SelfSizeFitter.h"
#include "Tests/Managed/OndrelEngine/UI/Layout/LayoutTestSupport.h"

namespace StoredLayoutSettingsTests
{
using namespace LayoutTestSupport;

class StoredSettingsCase : public LayoutCase
{
protected:
    bool AllFinite(GameObject& root)
    {
        mr::Ref<LayoutTestRect> rect = R(root);
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            mr::Ref<LayoutTestRect> child = mr::As<LayoutTestRect>(rect->GetChild(i));
            const Vector2 position = child->get_anchoredPosition(), size = child->get_sizeDelta();
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(size.x) || !std::isfinite(size.y))
                return false;
        }
        return true;
    }
};

TEST_F(StoredSettingsCase, GroupsLayOutStoredValuesNoSetterLetsThrough)
{
    struct Row
    {
        const char* kind; // "grid", "row" or "column"
        const char* json;
        size_t warnings;
        float width; // the group's preferred size (width unchecked for the grid)
        float height;
    };
    const Row rows[] = {
        {"grid", R"({"constraint":1,"constraintCount":0})", 0, 100, 300},         // one column of three
        {"grid", R"({"constraint":2,"constraintCount":-3,"startAxis":1})", 0, 300, 100}, // one row of three
        {"grid", R"({"cellSize":{"x":NaN,"y":100}})", 1, 0, 100},                // a cell width of 0: one row
        {"grid", R"({"cellSize":{"x":0,"y":50}})", 0, 0, 50},                    // no width, no spacing: one row
        {"grid", R"({"cellSize":{"x":100,"y":100},"cellSpacing":{"x":-150,"y":0}})", 0, 0, 100},
        {"grid", R"({"cellSize":{"x":1e-30,"y":1e-30}})", 0, 1e-30f, 1e-30f},       // counts saturate
        {"grid", R"({"startCorner":7,"startAxis":5,"constraint":9})", 1, 0, 100},
        {"row", R"({"spacing":NaN})", 1, 150, 50},
        {"row", R"({"spacing":-20,"padding":{"m_Left":-5,"m_Right":-5,"m_Top":0,"m_Bottom":0}})", 0, 100, 50},
        {"column", R"({"childAlignment":12})", 1, 50, 150},
        {"column", R"({"childAlignment":-1,"spacing":Infinity})", 2, 50, 150},
    };
    for (const Row& row : rows)
    {
        GameObject& root = Node(row.kind, nullptr, 1000, 1000);
        mr::Ref<LayoutGroupBase> group;
        const std::string kind = row.kind;
        if (kind == "grid")
            group = Add<CellGridLayoutGroup>(root);
        else if (kind == "row")
            group = Add<RowLayoutGroup>(root);
        else
            group = Add<ColumnLayoutGroup>(root);
        for (const char* name : {"a", "b", "c"})
            Sized(name, root, -1, 50, -1, -1, 50, -1);
        const size_t before = harness.Log().Entries().size();
        OverwriteFromJson(row.json, group);
        Rebuild(root);
        Rebuild(root);
        EXPECT_TRUE(AllFinite(root)) << row.json;
        EXPECT_EQ(harness.Log().Entries().size() - before, row.warnings) << row.json;
        if (kind != "grid")
        {
            EXPECT_FLOAT_EQ(group->PreferredWidth(), row.width) << row.json;
        }
        EXPECT_FLOAT_EQ(group->PreferredHeight(), row.height) << row.json;
        W(root)->SetActive(false);
    }
}
} // namespace StoredLayoutSettingsTests

namespace StoredLayoutSettingsTests
{
TEST_F(StoredSettingsCase, FittersKeepTheRectForStoredValuesTheyCannotUse)
{
    struct Row
    {
        const char* kind; // "lock" or "fitter"
        const char* json;
        size_t warnings;
        Vector2 size; // of the box afterwards
    };
    const Row rows[] = {
        {"lock", R"({"aspectMode":1,"aspectRatio":0})", 1, Vector2(300, 100)},
        {"lock", R"({"aspectMode":4,"aspectRatio":NaN})", 1, Vector2(300, 100)},
        {"lock", R"({"aspectMode":2,"aspectRatio":-1})", 1, Vector2(300, 100)},
        {"lock", R"({"aspectMode":9,"aspectRatio":2})", 0, Vector2(300, 100)},
        {"lock", R"({"aspectMode":1,"aspectRatio":6})", 0, Vector2(300, 50)}, // a good ratio works
        {"fitter", R"({"horizontalFit":9,"verticalFit":2})", 1, Vector2(300, 70)},
        {"fitter", R"({"horizontalFit":-1,"verticalFit":-1})", 1, Vector2(300, 100)}, // one cause
    };
    for (const Row& row : rows)
    {
        GameObject& parent = Node("parent", nullptr, 1000, 1000);
        GameObject& box = Node("box", &parent, 300, 100);
        mr::Ref<UIFixture::SizeSource> source = Add<UIFixture::SizeSource>(box);
        source->preferredWidth = 40;
        source->preferredHeight = 70;
        const size_t before = harness.Log().Entries().size();
        if (std::string(row.kind) == "lock")
        {
            mr::Ref<AspectRatioLock> lock = Add<AspectRatioLock>(box);
            OverwriteFromJson(row.json, lock);
            harness.Step(0.02f); // the first "Update" refreshes
            R(box)->set_sizeDelta(Vector2(300, 100)); // and a size change does again
            harness.Step(0.02f);
            EXPECT_EQ(R(box)->get_sizeDelta(), row.size) << row.json;
        }
        else
        {
            mr::Ref<SelfSizeFitter> fitter = Add<SelfSizeFitter>(box);
            OverwriteFromJson(row.json, fitter);
            Rebuild(box);
            Rebuild(box);
            EXPECT_EQ(R(box)->get_sizeDelta(), row.size) << row.json;
        }
        EXPECT_EQ(harness.Log().Entries().size() - before, row.warnings) << row.json;
        W(parent)->SetActive(false);
    }
}
} // namespace StoredLayoutSettingsTests
