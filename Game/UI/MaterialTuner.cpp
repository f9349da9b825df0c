/*
 * Edits shader values through numbered rows. Row and SetRow map a row number to one of the five
 * floats or a tint channel, and OnGUI draws a slider per row and writes its result back. The
 * sliders change only the fields; the material receives them when Apply is called.
 */
#include "Game/UI/MaterialTuner.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kProperties[5] = {u"_Exposure", u"_Saturation", u"_Contrast", u"_Grain", u"_Glow"};
constexpr std::u16string_view kTintProperty = u"_Tint";
// Labels, maximums and the lists in Row and SetRow share one order, and rows 0 to 4 also index
// kProperties. A row that is moved or added has to change in all of them.
constexpr std::u16string_view kLabels[MaterialTuner::kRows] = {u"Exposure", u"Saturation", u"Contrast", u"Grain", u"Glow", u"Red", u"Green", u"Blue"};
constexpr float kMaximums[MaterialTuner::kRows] = {5.0f, 1.0f, 2.5f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f};
} // namespace

void MaterialTuner::ctor()
{
    Base::ctor();
    // These starting values lie within their sliders' ranges, such as 1.2 for Glow with a maximum
    // of 4.
    parameter1 = 0.6f;
    parameter2 = 0.8f;
    parameter3 = 0.45f;
    parameter4 = 0.05f;
    parameter5 = 1.2f;
    tint = OndrelEngine::Color(1.0f, 0.95f, 0.9f, 1.0f);
}

float MaterialTuner::Row(int32_t row)
{
    // The tint's alpha has no row, so the sliders leave it alone, though Apply sends it with the
    // colour.
    const float values[kRows] = {parameter1, parameter2, parameter3, parameter4, parameter5, tint.r, tint.g, tint.b};
    return row >= 0 && row < kRows ? values[row] : 0.0f;
}

void MaterialTuner::SetRow(int32_t row, float value)
{
    // Pointers to the fields let one assignment serve every row. A row outside 0 to 7 is ignored.
    float* fields[kRows] = {&parameter1, &parameter2, &parameter3, &parameter4, &parameter5, &tint.r, &tint.g, &tint.b};
    if (row >= 0 && row < kRows)
        *fields[row] = value;
}

float MaterialTuner::RowMaximum(int32_t row)
{
    return row >= 0 && row < kRows ? kMaximums[row] : 0.0f;
}

mr::String MaterialTuner::RowLabel(int32_t row)
{
    return row >= 0 && row < kRows ? TextOf(kLabels[row]) : mr::String::Empty();
}

void MaterialTuner::Apply()
{
    if (!IsLive(material))
        return;
    for (int32_t i = 0; i < 5; ++i)
        material->SetFloat(TextOf(kProperties[i]), Row(i));
    material->SetColor(TextOf(kTintProperty), tint);
}

void MaterialTuner::OnGUI()
{
    for (int32_t row = 0; row < kRows; ++row)
    {
        // Rows are 25 units apart, from 25 for row 0 to 200 for row 7.
        const float y = 25.0f * static_cast<float>(row + 1);
        OndrelEngine::GUI::ShowLabel(OndrelEngine::Rect(25.0f, y, 100.0f, 30.0f), RowLabel(row));
        SetRow(row, OndrelEngine::GUI::ShowHorizontalSlider(OndrelEngine::Rect(200.0f, y, 100.0f, 30.0f), Row(row), 0.0f, RowMaximum(row)));
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::MaterialTuner, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MaterialTuner");
    MR_FIELD(c, parameter1, mr::Public);
    MR_FIELD(c, parameter2, mr::Public);
    MR_FIELD(c, parameter3, mr::Public);
    MR_FIELD(c, parameter4, mr::Public);
    MR_FIELD(c, parameter5, mr::Public);
    MR_FIELD(c, tint, mr::Public);
    MR_FIELD(c, material, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Apply, mr::Public);
    MR_METHOD(c, OnGUI, mr::Private);
    MR_METHOD(c, Noop, mr::Public);
    MR_METHOD(c, Row, mr::Public);
    MR_METHOD(c, SetRow, mr::Public);
    MR_STATIC_METHOD(c, RowMaximum, mr::Public);
    MR_STATIC_METHOD(c, RowLabel, mr::Public);
}
