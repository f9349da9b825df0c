/*
 * Turns key, joystick and mouse state into named axis values, and loads and saves the axis list.
 * The setters record held, pressed and released bits and joystick positions; UpdateAxes merges the
 * joysticks and lets each axis read that state back through the manager. UpdateAxes therefore has
 * to run after the frame's input is set and before ClearFrameState, or a key tapped within one
 * frame is lost to the axes. Buttons are codes in memory but names in stored data, with one name
 * table serving both directions.
 */
#include "Runtime/Input/InputManager.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/HashMap.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/FieldTransfer.h"

namespace InputManagerDetail
{
constexpr int kManagerVersion = 2;
constexpr int kAxisVersion = 3;
constexpr size_t kKeyNameLength = 24;

const bool kInputManagerAttached = AttachClassImplementation(ClassType::InputManager,
    ClassImplementation{&InputManager::Produce, static_cast<int32_t>(sizeof(InputManager)), &InputManager::InitializeClass, nullptr,
        &InputManager::CleanupClass});

// The fixed name of every key code, written once on first use.
struct KeyNameTable
{
    // Zero-filled, so a code that gets no name below keeps an empty string, which BuildKeyMap
    // leaves out.
    char names[kKeyCodeCount][kKeyNameLength] = {};

    void Set(int code, const char* name) { std::snprintf(names[code], kKeyNameLength, "%s", name); }
    // The joystick and button numbers have at most two digits; saying so lets the compiler see
    // that every name fits its slot.
    static unsigned TwoDigits(int number) { return static_cast<unsigned>(number) % 100u; }

    KeyNameTable()
    {
        Set(8, "backspace");
        Set(9, "tab");
        Set(12, "clear");
        Set(13, "return");
        Set(19, "pause");
        Set(27, "escape");
        Set(32, "space");
        Set(127, "delete");
        // These codes are named by their own character, so 33 is "!". Code 37, the percent sign,
        // stays nameless.
        for (int code = 33; code <= 64; ++code)
            if (code != 37)
                names[code][0] = static_cast<char>(code);
        // The capital letters, 65 to 90, are skipped: "a" maps to 97, but "A" is no key name and
        // gives 0.
        for (int code = 91; code <= 122; ++code)
            names[code][0] = static_cast<char>(code);
        for (int i = 0; i <= 95; ++i)
            std::snprintf(names[160 + i], kKeyNameLength, "world %d", i);
        for (int i = 0; i <= 9; ++i)
            std::snprintf(names[256 + i], kKeyNameLength, "[%d]", i);
        const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right", "left", "insert",
            "home", "end", "page up", "page down"};
        // Fills 266 to 281, so "f1" follows at 282. The bound is written out and has to match the
        // array's length, and the array's order decides the codes.
        for (int i = 0; i < 16; ++i)
            Set(266 + i, keypad[i]);
        for (int i = 1; i <= 15; ++i)
            std::snprintf(names[281 + i], kKeyNameLength, "f%d", i);
        const char* const modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl", "left ctrl",
            "right alt", "left alt", "right cmd", "left cmd", "left super", "right super", "alt gr", "compose", "help", "print screen",
            "sys req", "break", "menu", "power", "euro", "undo"};
        // Fills 300 to 322; inserting a name in the middle would shift the codes of those after
        // it.
        for (int i = 0; i < 23; ++i)
            Set(300 + i, modifiers[i]);
        for (int b = 0; b < kMouseButtonCount; ++b)
            std::snprintf(names[kFirstMouseButtonKey + b], kKeyNameLength, "mouse %d", b);
        for (int b = 0; b < kJoystickButtonsPerJoystick; ++b)
            std::snprintf(names[kFirstAnyJoystickButtonKey + b], kKeyNameLength, "joystick button %u", TwoDigits(b));
        // Each joystick owns a block of consecutive codes. Button 4 of joystick 3 lies two whole
        // blocks and 4 codes past kFirstJoystickButtonKey.
        for (int k = 1; k <= kJoystickCount; ++k)
            for (int b = 0; b < kJoystickButtonsPerJoystick; ++b)
                std::snprintf(names[kFirstJoystickButtonKey + kJoystickButtonsPerJoystick * (k - 1) + b], kKeyNameLength,
                    "joystick %u button %u", TwoDigits(k), TwoDigits(b));
    }
};

const KeyNameTable& KeyNames()
{
    // Being a function static, the table lives until the process exits, so the name pointers held
    // by the key map and returned by KeyNameCString stay valid.
    static const KeyNameTable table;
    return table;
}

struct KeyNameEntry
{
    const char* name;
    int code;
};

// The name-to-code map, sorted by name; built at class initialisation.
std::vector<KeyNameEntry>* g_KeyMap = nullptr;

void BuildKeyMap()
{
    // A second call keeps the existing map, which lets StringToKey call this on each lookup.
    if (g_KeyMap != nullptr)
        return;
    g_KeyMap = new std::vector<KeyNameEntry>();
    const KeyNameTable& table = KeyNames();
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (table.names[code][0] != 0)
            g_KeyMap->push_back({table.names[code], code});
    // The order must be that of strcmp, because StringToKey searches the map by halves with the
    // same comparison.
    std::sort(g_KeyMap->begin(), g_KeyMap->end(), [](const KeyNameEntry& a, const KeyNameEntry& b) { return std::strcmp(a.name, b.name) < 0; });
}

void DestroyKeyMap()
{
    delete g_KeyMap;
    // With the pointer back at null, a later StringToKey builds a new map instead of reading freed
    // memory.
    g_KeyMap = nullptr;
}

bool IsValidKeyCode(int code)
{
    // Code 0 means "no key", so an axis button left empty never counts as held or pressed.
    return code > 0 && code < kKeyCodeCount;
}

// One stored button: its key name in the stored form, its code in memory.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    // Code 13 is written as "return" and looked up again on reading. A stored name that matches no
    // key reads as 0.
    core::string text;
    if constexpr (TransferFunction::IsWriting())
        text = KeyToString(code);
    if constexpr (TransferFunction::IsReading())
    {
        if (TransferHasReadError(transfer))
            return;
        transfer.Transfer(text, name);
        // When the checked reader finds no such property, the code keeps its earlier value instead
        // of being cleared to 0.
        bool present = true;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
            present = transfer.DidReadLastProperty();
        if (present && !TransferHasReadError(transfer))
            code = StringToKey(text);
    }
    else
        transfer.Transfer(text, name);
}

// One row of the built-in axis tables. Buttons are given as key names, and an empty name becomes
// code 0, no button.
struct DefaultAxis
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// Names repeat on purpose of lookup: "Fire1" has one row for keyboard and mouse and one for a
// joystick button, and the queries by name consider both.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "space", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Mouse X", 1, "", "", "", "", 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse Y", 1, "", "", "", "", 1, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0.0f, 0.0f, 0.1f, false, false},
    {"Horizontal", 2, "", "", "", "", 0, 0.0f, 0.19f, 1.0f, false, false},
    {"Vertical", 2, "", "", "", "", 1, 0.0f, 0.19f, 1.0f, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
};

// Kept apart from the table above because these three rows are also appended to lists loaded from
// version 1 data.
const DefaultAxis kSubmitAndCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", 0, "enter", "", "space", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 0, 1000.0f, 0.001f, 1000.0f, false, false},
};

InputAxis MakeAxis(const DefaultAxis& row)
{
    InputAxis axis;
    // SetName also computes the hash. Assigning m_Name alone would leave the axis unfindable, as
    // the queries compare hashes first.
    axis.SetName(core::string(row.name));
    axis.m_Type = row.type;
    axis.m_PositiveButton = StringToKey(row.positive);
    axis.m_NegativeButton = StringToKey(row.negative);
    axis.m_AltPositiveButton = StringToKey(row.altPositive);
    axis.m_AltNegativeButton = StringToKey(row.altNegative);
    axis.m_Axis = row.axis;
    axis.m_Gravity = row.gravity;
    axis.m_Dead = row.dead;
    axis.m_Sensitivity = row.sensitivity;
    axis.m_Snap = row.snap;
    axis.m_Invert = row.invert;
    return axis;
}

// The hash is compared in the callers' loops; the text only when it matches. Axis names are
// short, so the bytes are compared in place rather than through a library call.
inline bool AxisNameMatches(const InputAxis& axis, const char* name, size_t length)
{
    if (axis.m_Name.size() != length)
        return false;
    const char* text = axis.m_Name.c_str();
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != name[i])
            return false;
    }
    return true;
}

// One axis whose hash matched: its value replaces the result when its name matches and its
// magnitude is strictly greater.
[[gnu::always_inline]] inline void ConsiderAxis(const InputAxis& axis, const char* name, size_t length, float& best)
{
    if (!AxisNameMatches(axis, name, length))
        return;
    // A key axis gives its raw -1, 0 or 1 without smoothing, while the other types give the
    // processed value. With a best of 0.4, a value of -0.7 replaces it; a following 0.7 does not,
    // since it is no greater in magnitude.
    const float value = axis.m_Type == InputAxis::kKeyOrButton ? axis.m_RawValue : axis.m_Value;
    if (std::fabs(value) > std::fabs(best))
        best = value;
}
} // namespace InputManagerDetail

uint32_t HashAxisName(const char* name, size_t length)
{
    // This is 32-bit FNV-1a with wrapping multiplication. The cast to an unsigned byte keeps
    // characters above 127 from being sign-extended, so the hash is the same whether char is
    // signed or not.
    uint32_t hash = kFNV1aOffsetBasis;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(name[i])) * kFNV1aPrime;
    return hash;
}

int StringToKey(const char* name)
{
    using namespace InputManagerDetail;
    if (name == nullptr || name[0] == 0)
        return 0;
    // The map is built at class initialisation; a caller that comes first builds it.
    BuildKeyMap();
    // The search stops at the first name not below the wanted one, which for an unknown name is a
    // neighbour or the end, hence the equality test after it. Matching is case-sensitive.
    auto it = std::lower_bound(g_KeyMap->begin(), g_KeyMap->end(), name,
        [](const KeyNameEntry& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
    return it != g_KeyMap->end() && std::strcmp(it->name, name) == 0 ? it->code : 0;
}

int StringToKey(const core::string& name)
{
    // A name holding a NUL byte is no key name.
    if (std::strlen(name.c_str()) != name.size())
        return 0;
    return StringToKey(name.c_str());
}

const char* KeyNameCString(int code)
{
    // Code 0 is let through here, unlike in IsValidKeyCode; its table slot is empty, so it also
    // yields an empty string.
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return InputManagerDetail::KeyNames().names[code];
}

core::string KeyToString(int code)
{
    return core::string(KeyNameCString(code));
}

// ---- InputAxis -------------------------------------------------------------------------------

void InputAxis::SetName(const core::string& name)
{
    m_Name = name;
    m_NameHash = HashAxisName(m_Name.c_str(), m_Name.size());
}

// The order of the calls is the stored layout, so changing it affects existing data. The hash is
// not stored but recomputed from the name that was read, and m_Value and m_RawValue are left out
// as run-time state.
template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    using InputManagerDetail::TransferKeyName;
    transfer.SetVersion(InputManagerDetail::kAxisVersion);
    TransferField(transfer, m_Name, "m_Name");
    if constexpr (TransferFunction::IsReading())
        m_NameHash = HashAxisName(m_Name.c_str(), m_Name.size());
    TransferField(transfer, m_DescriptiveName, "descriptiveName");
    TransferField(transfer, m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, m_NegativeButton, "negativeButton");
    TransferKeyName(transfer, m_PositiveButton, "positiveButton");
    TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton");
    TransferField(transfer, m_Gravity, "gravity");
    TransferField(transfer, m_Dead, "dead");
    TransferField(transfer, m_Sensitivity, "sensitivity");
    TransferField(transfer, m_Snap, "snap");
    TransferField(transfer, m_Invert, "invert");
    // Follows the two bools, so that the integers after them start at an aligned position.
    transfer.Align();
    TransferField(transfer, m_Type, "type");
    TransferField(transfer, m_Axis, "axis");
    TransferField(transfer, m_JoystickNumber, "joyNum");
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The key case continues from last frame's value and needs it uninverted. Without this, an
    // inverted axis at 0.5 would come back as -0.5, and with the positive key still held, snap
    // would throw it to 0.
    if (m_Invert)
        m_Value = -m_Value; // undo last frame's inversion
    switch (m_Type)
    {
        case kJoystickAxis:
        {
            const float raw = input.GetJoystickAxis(m_JoystickNumber, m_Axis);
            // Sensitivity is applied first, so the limits and the dead zone test the scaled
            // number. Beyond the dead zone the remaining range is stretched to start at 0: with
            // m_Dead 0.19, 0.595 gives (0.595 - 0.19) / 0.81 = 0.5. The limits are tested before
            // the dead zone, so a scaled value above 1 gives 1 even when m_Dead is 1 or more.
            const float v = raw * m_Sensitivity;
            m_RawValue = raw;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if ((-m_Dead < v && v < m_Dead) || m_Dead >= 1.0f)
                m_Value = 0.0f; // a dead zone of 1 or more leaves nothing to scale
            else if (v > 0.0f)
                m_Value = (v - m_Dead) / (1.0f - m_Dead);
            else
                m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
            break;
        }
        case kMouseMovement:
        {
            const Vector4f& delta = input.GetMouseDelta();
            // Axis 3 reads z, and a number other than 0, 1 or 3 reads w, so the default scroll
            // wheel row with its axis 2 takes w.
            const float m = m_Axis == 0 ? delta.x : m_Axis == 1 ? delta.y : m_Axis == 3 ? delta.z : delta.w;
            m_RawValue = m;
            // Neither clamped nor multiplied by dt: the delta is already the movement of one
            // frame.
            m_Value = m * m_Sensitivity;
            break;
        }
        case kKeyOrButton:
        {
            // The pressed bit counts as well as the held one, so a key that went down and up
            // within the frame still moves the axis.
            const bool positive = input.IsHeldOrPressed(m_PositiveButton) || input.IsHeldOrPressed(m_AltPositiveButton);
            const bool negative = input.IsHeldOrPressed(m_NegativeButton) || input.IsHeldOrPressed(m_AltNegativeButton);
            m_RawValue = 0.0f;
            // Opposite keys cancel out: the raw value is 0, while m_Value stays where it was,
            // without gravity.
            if (positive && negative)
                break;
            if (positive)
            {
                // With snap, a change of direction spends this frame going to 0 and starts
                // climbing on the next.
                if (m_Snap && m_Value < 0.0f)
                    m_Value = 0.0f;
                else
                {
                    // While the value is still on the negative side, gravity helps sensitivity.
                    // With both at 3 and dt 0.1, -0.8 becomes -0.5 and then -0.2.
                    m_Value += dt * m_Sensitivity;
                    if (m_Value < 0.0f)
                        m_Value += dt * m_Gravity;
                }
                // The default button axes have sensitivity 1000, so a dt of 0.016 adds 16 and this
                // limit makes them reach 1 at once.
                m_Value = std::min(m_Value, 1.0f);
                m_RawValue = 1.0f;
            }
            else if (negative)
            {
                // The mirror image of the positive case; a change to one has to be made in both.
                if (m_Snap && m_Value > 0.0f)
                    m_Value = 0.0f;
                else
                {
                    m_Value -= dt * m_Sensitivity;
                    if (m_Value > 0.0f)
                        m_Value -= dt * m_Gravity;
                }
                m_Value = std::max(m_Value, -1.0f);
                m_RawValue = -1.0f;
            }
            else if (m_Gravity != 0.0f)
            {
                // The fall towards rest stops at 0 instead of crossing it: 0.02 with a step of
                // 0.05 gives 0, not -0.03. With zero gravity the axis keeps its value after
                // release.
                const float step = dt * m_Gravity;
                if (m_Value > 0.0f)
                    m_Value = std::max(m_Value - step, 0.0f);
                else if (m_Value < 0.0f)
                    m_Value = std::min(m_Value + step, 0.0f);
            }
            break;
        }
        default:
            break;
    }
    // Only m_Value needed the undo at the top, because the three cases above set m_RawValue
    // afresh.
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}

// ---- InputManager ----------------------------------------------------------------------------

InputManager::InputManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_Axes(kMemInput)
    , m_KeysHeld(kKeyCodeCount, false, kMemInput)
    , m_KeysPressed(kKeyCodeCount, false, kMemInput)
    , m_KeysReleased(kKeyCodeCount, false, kMemInput)
{
    // Gives a new manager a usable axis list before any stored data is read.
    MakeDefaultAxes();
}

InputManager::~InputManager()
{
}

Object* InputManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW_ALIGNED(InputManager, label, 16)(label);
}

const TypeRecord* InputManager::GetType() const
{
    return &ClassType::InputManager;
}

void InputManager::InitializeClass()
{
    InputManagerDetail::BuildKeyMap();
}

void InputManager::CleanupClass()
{
    InputManagerDetail::DestroyKeyMap();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    // MakeDefaultAxes appends, so without this the list would hold the defaults twice. Held keys
    // and joystick positions are not touched; ResetInputState handles those.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    for (const InputManagerDetail::DefaultAxis& row : InputManagerDetail::kDefaultAxes)
        m_Axes.push_back(InputManagerDetail::MakeAxis(row));
    // Together the two tables give 18 axes, 15 from the loop above and 3 from here.
    AddSubmitAndCancelAxes();
}

void InputManager::AddSubmitAndCancelAxes()
{
    for (const InputManagerDetail::DefaultAxis& row : InputManagerDetail::kSubmitAndCancelAxes)
        m_Axes.push_back(InputManagerDetail::MakeAxis(row));
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(InputManagerDetail::kManagerVersion);
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        return; // no references
    else
    {
        // Stays false when the list is missing or fails to read; m_Axes then keeps what it had, as
        // the data goes into a separate array first.
        bool read = false;
        if constexpr (TransferFunction::IsReading())
        {
            // A container read from stored data is resized to exactly the stored count.
            dynamic_array<InputAxis> axes(kMemInput);
            TransferAlignedArray(transfer, axes, "m_Axes");
            bool present = !TransferHasReadError(transfer);
            if constexpr (std::is_same_v<TransferFunction, TypeTreeCheckedReadTransfer>)
                present = present && transfer.DidReadLastProperty();
            if (present)
            {
                m_Axes = std::move(axes);
                read = true;
            }
        }
        else
            TransferAlignedArray(transfer, m_Axes, "m_Axes");
        // The test of read matters: an unreplaced default list already holds Submit and Cancel,
        // and appending them again would duplicate them.
        if (read && transfer.IsVersionSmallerOrEqual(1))
            AddSubmitAndCancelAxes();
    }
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(InputManager)

bool InputManager::IsHeldOrPressed(int code) const
{
    return InputManagerDetail::IsValidKeyCode(code) && (m_KeysHeld.test(static_cast<size_t>(code)) || m_KeysPressed.test(static_cast<size_t>(code)));
}

void InputManager::SetKeyState(int code, bool down)
{
    if (code < 0 || code >= kKeyCodeCount)
        return;
    const size_t bit = static_cast<size_t>(code);
    if (down)
    {
        // Tested before the held bit is set, so repeated "down" reports of a held key count as one
        // press.
        if (!m_KeysHeld.test(bit))
            m_KeysPressed.set(bit);
        m_KeysHeld.set(bit);
    }
    else
    {
        // A release is recorded only for a held key. A key that goes down and up within a frame
        // ends with both its pressed and released bits set and its held bit clear.
        if (m_KeysHeld.test(bit))
            m_KeysReleased.set(bit);
        m_KeysHeld.reset(bit);
    }
}

void InputManager::SetJoystickAxis(int row, int column, float value)
{
    if (row < 0 || row >= kJoystickRows || column < 0 || column >= kJoystickAxes)
        return;
    // Row 0 is rebuilt by UpdateAxes, so a value stored there lasts only until then.
    m_JoystickAxes[row][column] = value;
}

float InputManager::GetJoystickAxis(int row, int column) const
{
    if (row < 0 || row >= kJoystickRows || column < 0 || column >= kJoystickAxes)
        return 0.0f;
    return m_JoystickAxes[row][column];
}

void InputManager::UpdateAxes()
{
    // Row 0 becomes the merger of the real joysticks, per column the value of greatest magnitude:
    // 0.3 and -0.8 give -0.8. This has to precede the axis updates, since an axis with joystick
    // number 0 reads this row.
    float* combined = m_JoystickAxes[0];
    std::fill(combined, combined + kJoystickAxes, 0.0f);
    for (int row = 1; row < kJoystickRows; ++row)
        for (int column = 0; column < kJoystickAxes; ++column)
            if (std::fabs(m_JoystickAxes[row][column]) > std::fabs(combined[column]))
                combined[column] = m_JoystickAxes[row][column];

    TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager dt is 0, so key axes neither climb nor fall, though snap still acts.
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, dt);
}

void InputManager::ClearFrameState()
{
    // Held keys and joystick positions survive, because they last until the next report changes
    // them.
    m_KeysPressed.set_all(false);
    m_KeysReleased.set_all(false);
    m_MouseDelta = Vector4f();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0.0f;
        axis.m_RawValue = 0.0f;
    }
    // Clearing the held bits records no release. A key still down at this point reports none later
    // either, since SetKeyState finds it not held.
    m_KeysHeld.set_all(false);
    m_KeysPressed.set_all(false);
    m_KeysReleased.set_all(false);
    for (float(&row)[kJoystickAxes] : m_JoystickAxes)
        std::fill(row, row + kJoystickAxes, 0.0f);
    m_MouseDelta = Vector4f();
}

bool InputManager::GetKey(int code) const
{
    return IsHeldOrPressed(code);
}

bool InputManager::GetKeyDown(int code) const
{
    return InputManagerDetail::IsValidKeyCode(code) && m_KeysPressed.test(static_cast<size_t>(code));
}

bool InputManager::GetKeyUp(int code) const
{
    return InputManagerDetail::IsValidKeyCode(code) && m_KeysReleased.test(static_cast<size_t>(code));
}

bool InputManager::GetMouseButton(int button) const
{
    // The range check keeps a bad button number from reaching the code of some other key next to
    // the mouse buttons.
    return button >= 0 && button < kMouseButtonCount && GetKey(kFirstMouseButtonKey + button);
}

bool InputManager::GetMouseButtonDown(int button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyDown(kFirstMouseButtonKey + button);
}

bool InputManager::GetMouseButtonUp(int button) const
{
    return button >= 0 && button < kMouseButtonCount && GetKeyUp(kFirstMouseButtonKey + button);
}

float InputManager::GetAxisRaw(const char* name, size_t length) const
{
    // A caller that asks for the same name repeatedly can keep the hash and use the other overload
    // directly.
    return GetAxisRaw(name, length, HashAxisName(name, length));
}

float InputManager::GetAxisRaw(const char* name, size_t length, uint32_t hash) const
{
    using InputManagerDetail::ConsiderAxis;
    const InputAxis* axis = m_Axes.begin();
    const InputAxis* const end = m_Axes.end();
    // Starting from 0 means that an unknown name and an axis at rest give the same result.
    float best = 0.0f;
    // Four stored hashes are compared at once, one branch per four axes; the axes of a group that
    // holds a match are taken in list order, so ties still go to the first axis.
    const __m128i wanted = _mm_set1_epi32(static_cast<int32_t>(hash));
    for (; end - axis >= 4; axis += 4)
    {
        // The intrinsic takes its highest lane first, so this order puts axis[0] in lane 0 and
        // makes bit i of the mask stand for axis[i].
        const __m128i stored = _mm_set_epi32(static_cast<int32_t>(axis[3].m_NameHash), static_cast<int32_t>(axis[2].m_NameHash),
            static_cast<int32_t>(axis[1].m_NameHash), static_cast<int32_t>(axis[0].m_NameHash));
        // Clearing the lowest set bit each round visits the matches in list order: mask 1010 gives
        // axis 1, then axis 3.
        for (unsigned matches = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(stored, wanted)))); matches != 0;
             matches &= matches - 1)
            ConsiderAxis(axis[__builtin_ctz(matches)], name, length, best);
    }
    // Handles the last zero to three axes, which do not fill a group.
    for (; axis != end; ++axis)
        if (axis->m_NameHash == hash)
            ConsiderAxis(*axis, name, length, best);
    return best;
}

bool InputManager::GetButtonDown(const char* name, size_t length) const
{
    const uint32_t hash = HashAxisName(name, length);
    for (const InputAxis& axis : m_Axes)
    {
        // Mouse and joystick axes are passed over even when the name matches, and the cheap hash
        // test spares most text comparisons.
        if (axis.m_NameHash != hash || axis.m_Type != InputAxis::kKeyOrButton || !InputManagerDetail::AxisNameMatches(axis, name, length))
            continue;
        // The negative buttons count too, so for "Horizontal" either direction is a press.
        // Unassigned buttons hold 0, for which GetKeyDown is false.
        if (GetKeyDown(axis.m_PositiveButton) || GetKeyDown(axis.m_NegativeButton) || GetKeyDown(axis.m_AltPositiveButton) ||
            GetKeyDown(axis.m_AltNegativeButton))
            return true;
    }
    return false;
}

InputManager* GetInputManager()
{
    // The cast is unchecked and relies on this index holding an InputManager.
    return static_cast<InputManager*>(GetGameManager(kInputManagerIndex));
}

InputManager* GetInputManagerIfExists()
{
    return GetGameManagerIfExistsAs<InputManager>(kInputManagerIndex, ClassType::InputManager);
}
