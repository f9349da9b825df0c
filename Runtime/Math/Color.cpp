/*
 * Converts single colour components between gamma and linear space, turns a temperature into a
 * colour and parses HTML colour text. These conversions depend on their arguments alone. The only
 * mutable shared state is an atomic function pointer: SetActiveColorSpaceQuery installs it and
 * GetActiveColorSpace calls through it, so this code needs no knowledge of the settings behind the
 * answer.
 */
#include "Runtime/Math/Color.h"

#include <atomic>
#include <cmath>

#include "Runtime/Utilities/StringUtilities.h"

namespace
{
std::atomic<int (*)()> g_ActiveColorSpaceQuery{nullptr};

float Clamp01(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins ("aqua" and "magenta" repeat earlier colours).
const NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
    {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
    {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},        {"fuchsia", {255, 0, 255, 255}},
    {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},  {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},    {"brown", {165, 42, 42, 255}},
    {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},       {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},      {"aqua", {0, 255, 255, 255}},
    {"magenta", {255, 0, 255, 255}},
};

// name must be lower case, because only the characters of text are folded.
bool EqualsIgnoringCase(const core::string& text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
        if (i >= text.size() || ToLowerAscii(text[i]) != name[i])
            return false;
    // The text must be used up as well, or "redder" would match "red".
    return i == text.size();
}
}

int GetActiveColorSpace()
{
    // Loaded once, so that the null test and the call use the same pointer even if another thread
    // replaces it in between. The acquire pairs with the release in the setter: whatever was
    // written before installing the query is visible to it here.
    int (*query)() = g_ActiveColorSpaceQuery.load(std::memory_order_acquire);
    return query != nullptr ? query() : -1;
}

void SetActiveColorSpaceQuery(int (*query)())
{
    g_ActiveColorSpaceQuery.store(query, std::memory_order_release);
}

float GammaToLinearSpace(float value)
{
    // The straight line also takes the negatives, keeping a negative base away from pow, which
    // would give NaN.
    if (value <= 0.04045f)
        return value / 12.92f;
    // For example 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666668f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 0.45454547f);
}

ColorRGBAf ColorTemperatureToRGB(float kelvin)
{
    // NaN counts as the lowest temperature.
    float x = 1.0f;
    if (kelvin >= 1000.0f)
        x = (kelvin < 40000.0f ? kelvin : 40000.0f) / 1000.0f;
    const float x2 = x * x;
    // The threshold is compared in float so that 6,570 K itself takes the upper red and green branch.
    const float kThreshold = 6.57f;
    float r, g, b;
    if (x < kThreshold)
    {
        r = 1.0f;
        g = (111.543f * x2 + 414.271f * x + -399.809f) / (84.7356f * x2 + 164.143f * x + 2779.24f);
    }
    else
    {
        // The denominators of these two fits reach zero near x = 3.53 and x = 2.72, well below the
        // threshold, so the division is never by zero.
        r = (0.000633715f * x2 + 0.216422f * x + 1.35651f) / (0.918711f * x + -3.24223f);
        g = (0.689955f * x2 + 734.616f * x + 1370.38f) / (1699.87f * x + -4625.69f);
    }
    // With <= here, 6,570 K still takes blue from the fit although red and green have already
    // switched.
    if (x <= kThreshold)
        b = (183.62f * x2 - 523.53f * x + 348.963f) / (78.8614f * x2 - 214.52f * x + 2848.82f);
    else
        b = 1.0f;
    // The fits can overshoot slightly: red at 6,570 K comes to about 1.004.
    return ColorRGBAf(Clamp01(r), Clamp01(g), Clamp01(b), 1.0f);
}

bool ParseHtmlColor(const core::string& text, ColorRGBA32& color)
{
    color = ColorRGBA32(255, 255, 255, 255);
    const size_t length = text.size();
    if (length > 0 && text[0] == '#')
    {
        // '#' and eight digits at most, which is what digits can hold.
        if (length > 9)
            return false;
        char digits[8];
        for (size_t i = 1; i < length; ++i)
            if (ParseHexDigit(text[i]) < 0)
                return false;
        size_t count = 0;
        if (length == 4 || length == 5)
        {
            // Each short digit is doubled: "#f80" becomes ff8800, that is 255, 136, 0.
            for (size_t i = 1; i < length; ++i)
            {
                digits[count++] = text[i];
                digits[count++] = text[i];
            }
        }
        else if (length == 7 || length == 9)
        {
            for (size_t i = 1; i < length; ++i)
                digits[count++] = text[i];
        }
        else
            return false;
        // Alpha stays 255 when the text gives only three channels.
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t k = 0; k < count / 2; ++k)
            bytes[k] = static_cast<uint8_t>(ParseHexDigit(digits[2 * k]) * 16 + ParseHexDigit(digits[2 * k + 1]));
        color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }
    for (const NamedColor& named : kNamedColors)
    {
        if (EqualsIgnoringCase(text, named.name))
        {
            color = named.color;
            return true;
        }
    }
    return false;
}
