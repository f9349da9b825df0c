// OndrelEngine.Event's members over the engine's event record, the master event, the key-description
// parser with its key-name table, and the event's hash, equality and text.
#include "Managed/OndrelEngine/IMGUIModule/Event.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Platform/ManagedRuntime/Corlib/EnumHelpers.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using EventRef = mr::Ref<Event>;
using KeyNameMap = System::Collections::Generic::Dictionary<mr::String, int32_t>;

namespace
{
constexpr int32_t kFunctionKey = static_cast<int32_t>(EventModifiers::FunctionKey);

// The key-description names, by table index: keypad keys in brackets, then the navigation,
// editing and function keys.
constexpr const char16_t* kKeyNames[Event::kKeyNameCount] = {u"[0]", u"[1]", u"[2]", u"[3]", u"[4]", u"[5]", u"[6]", u"[7]", u"[8]",
    u"[9]", u"[.]", u"[/]", u"[-]", u"[+]", u"[=]", u"[equals]", u"[enter]", u"up", u"down", u"left", u"right", u"insert", u"home",
    u"end", u"pgup", u"pgdown", u"page down", u"page up", u"backspace", u"delete", u"tab", u"f1", u"f2", u"f3", u"f4", u"f5", u"f6", u"f7",
    u"f8", u"f9", u"f10", u"f11", u"f12", u"f13", u"f14", u"f15", u"escape", u"return", u"space"};

mr::String Text(const char* utf8)
{
    return mr::String::FromUtf8(utf8);
}

// What table entry `index` gives the event.
void ApplyKeyName(Event& event, int32_t index)
{
    auto set = [&event](int32_t character, int32_t keyCode) {
        if (character >= 0)
            event.set_character(static_cast<char16_t>(character));
        event.set_keyCode(keyCode);
    };
    auto function = [&event, &set](int32_t keyCode) {
        set(-1, keyCode);
        event.set_modifiers(event.get_modifiers() | kFunctionKey);
    };
    if (index <= 9)
        return set(u'0' + index, 256 + index);
    switch (index)
    {
    case 10: return set(u'.', 266);
    case 11: return set(u'/', 267);
    case 12: return set(u'-', 269);
    case 13: return set(u'+', 270);
    case 14:
    case 15: return set(u'=', 272);
    case 16: return set(10, 271);
    case 17: return function(273);
    case 18: return function(274);
    case 19: return function(276);
    case 20: return function(275);
    case 21: return function(277);
    case 22: return function(278);
    case 23: return function(279);
    case 24:
    case 27: return function(281);
    case 25:
    case 26: return function(280);
    case 28: return function(8);
    case 29: return function(127);
    case 30: return set(-1, 9);
    case 46: return set(-1, 27);
    case 47:
        set(10, 13);
        event.set_modifiers(event.get_modifiers() & ~kFunctionKey);
        return;
    case 48:
        set(32, 32);
        event.set_modifiers(event.get_modifiers() & ~kFunctionKey);
        return;
    default: return function(282 + (index - 31)); // f1 to f15
    }
}
} // namespace

void Event::ctor(int32_t displayIndex)
{
    Base::ctor();
    Init(displayIndex);
}

void Event::Finalize()
{
    FinalizeOwnedNative(*this, [this] { ReleaseOwnedNative([this] { Cleanup(); }); });
}

bool Event::IsPointerEventType()
{
    const int32_t type = get_type();
    return (type >= 0 && type <= 3) || type == 16 || type == 20 || type == 21;
}

Vector2 Event::ReadMousePosition()
{
    Vector2 position(0.0f, 0.0f);
    Internal_GetMousePosition(position);
    return position;
}

void Event::Use()
{
    const int32_t type = get_type();
    if (type == static_cast<int32_t>(EventType::Repaint) || type == static_cast<int32_t>(EventType::Layout))
        Debug::LogWarning(mr::String::Concat(Text("Event.Use() should not be called for events of type "),
            mr::EnumToString(static_cast<EventType>(type))));
    Internal_Use();
}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    Statics& s = S();
    if (!s.s_SharedMasterEvent)
        s.s_SharedMasterEvent = mr::New<Event>(displayIndex);
    s.s_SharedMasterEvent->set_displayIndex(displayIndex);
    s.s_CurrentEvent = s.s_SharedMasterEvent;
    Internal_SetNativeEvent(s.s_SharedMasterEvent->m_OwnedNativePtr);
}

mr::String Event::KeyNameAt(int32_t index)
{
    if (index < 0 || index >= kKeyNameCount)
        mr::Throw<System::ArgumentOutOfRangeException>(Text("index"));
    return mr::String::FromUtf16(kKeyNames[index], std::char_traits<char16_t>::length(kKeyNames[index]));
}

mr::Ref<KeyNameMap> Event::KeyNameCodes()
{
    Statics& s = S();
    if (!s.s_KeyNameCodes)
    {
        mr::Ref<KeyNameMap> map = mr::New<KeyNameMap>(kKeyNameCount);
        for (int32_t i = 0; i < kKeyNameCount; ++i)
            map->Add(KeyNameAt(i), i);
        s.s_KeyNameCodes = map;
    }
    return s.s_KeyNameCodes;
}

mr::Ref<Event> Event::ParseKeyboardEvent(mr::String key)
{
    EventRef event = mr::New<Event>(0);
    event->set_type(kKeyDown);
    if (!key || key.get_Length() == 0)
        return event;
    const std::u16string_view text = key.View();
    int32_t modifiers = 0;
    size_t start = 0;
    for (; start < text.size(); ++start)
    {
        const char16_t c = text[start];
        if (c == u'#')
            modifiers |= static_cast<int32_t>(EventModifiers::Shift);
        else if (c == u'^')
            modifiers |= static_cast<int32_t>(EventModifiers::Control);
        else if (c == u'&')
            modifiers |= static_cast<int32_t>(EventModifiers::Alt);
        else if (c == u'%')
            modifiers |= static_cast<int32_t>(EventModifiers::Command);
        else
            break;
    }
    event->set_modifiers(modifiers);
    const mr::String rest = key.Substring(static_cast<int32_t>(start)).ToLower();
    int32_t index = 0;
    if (KeyNameCodes()->TryGetValue(rest, index))
    {
        ApplyKeyName(*event, index);
        return event;
    }
    if (rest.get_Length() == 1)
    {
        const char16_t character = rest.View()[0];
        event->set_character(character);
        event->set_keyCode(static_cast<int32_t>(character));
        if (modifiers != 0)
            event->set_character(0);
        return event;
    }
    try
    {
        event->set_keyCode(static_cast<int32_t>(mr::EnumParse<KeyCode>(rest, true)));
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        if (!e.Is<System::ArgumentException>())
            throw;
        Debug::LogError(mr::String::Concat(Text("Unable to find key name that matches '"), rest, Text("'")));
    }
    return event;
}

int32_t Event::GetHashCode()
{
    int32_t value = 1;
    if (IsKeyEventType())
        value = get_keyCode();
    else if (IsPointerEventType())
        value = ReadMousePosition().GetHashCode();
    return (value * 37) | get_modifiers();
}

bool Event::Equals(mr::Ref<mr::Object> other)
{
    if (!other)
        return false;
    if (other.ObjectStart() == static_cast<mr::Object*>(this))
        return true;
    if (other->GetClass() != GetClass())
        return false;
    Event& that = *static_cast<Event*>(other.ObjectStart());
    if (get_type() != that.get_type())
        return false;
    constexpr int32_t kIgnored = static_cast<int32_t>(EventModifiers::CapsLock);
    if (((get_modifiers() ^ that.get_modifiers()) & ~kIgnored) != 0)
        return false;
    if (IsKeyEventType())
        return get_keyCode() == that.get_keyCode();
    if (IsPointerEventType())
        return ReadMousePosition() == that.ReadMousePosition();
    return false;
}

mr::String Event::ToString()
{
    const int32_t type = get_type();
    const mr::String typeName = mr::EnumToString(static_cast<EventType>(type));
    const mr::String modifiers = mr::EnumToString(static_cast<EventModifiers>(get_modifiers()));
    if (IsKeyEventType())
    {
        const mr::String keyCode = mr::EnumToString(static_cast<KeyCode>(get_keyCode()));
        mr::String text = mr::String::Concat(Text("Event:"), typeName);
        if (get_character() != 0)
            text = mr::String::Concat(text, Text("   Character:"), mr::String::FromUtf16(std::u16string(1, get_character()).data(), 1));
        return mr::String::Concat(mr::String::Concat(text, Text("   Modifiers:"), modifiers), Text("   KeyCode:"), keyCode);
    }
    if (IsPointerEventType())
        return mr::String::Concat(mr::String::Concat(Text("Event: "), typeName, Text("   Position: "), ReadMousePosition().ToString()),
            Text(" Modifiers: "), modifiers);
    if (type == kValidateCommand || type == kExecuteCommand)
        return mr::String::Concat(Text("Event: "), typeName, Text("  \""), mr::String::Concat(get_commandName(), Text("\"")));
    return typeName;
}

void Event::Init(int32_t displayIndex)
{
    MR_ICALL("OndrelEngine.Event::Init(System.Int32)", void (*)(EventRef, int32_t))(EventRef(this), displayIndex);
}

void Event::Cleanup()
{
    MR_ICALL("OndrelEngine.Event::Cleanup()", void (*)(EventRef))(EventRef(this));
}

int32_t Event::get_rawType()
{
    return MR_ICALL("OndrelEngine.Event::get_rawType()", int32_t (*)(EventRef))(EventRef(this));
}

int32_t Event::get_type()
{
    return MR_ICALL("OndrelEngine.Event::get_type()", int32_t (*)(EventRef))(EventRef(this));
}

void Event::set_type(int32_t value)
{
    MR_ICALL("OndrelEngine.Event::set_type(OndrelEngine.EventType)", void (*)(EventRef, int32_t))(EventRef(this), value);
}

int32_t Event::GetTypeForControl(int32_t controlID)
{
    return MR_ICALL("OndrelEngine.Event::GetTypeForControl(System.Int32)", int32_t (*)(EventRef, int32_t))(EventRef(this), controlID);
}

void Event::Internal_GetMousePosition(Vector2& result)
{
    MR_ICALL("OndrelEngine.Event::Internal_GetMousePosition(OndrelEngine.Vector2&)", void (*)(EventRef, Vector2*))(EventRef(this), &result);
}

int32_t Event::get_modifiers()
{
    return MR_ICALL("OndrelEngine.Event::get_modifiers()", int32_t (*)(EventRef))(EventRef(this));
}

void Event::set_modifiers(int32_t value)
{
    MR_ICALL("OndrelEngine.Event::set_modifiers(OndrelEngine.EventModifiers)", void (*)(EventRef, int32_t))(EventRef(this), value);
}

int32_t Event::get_clickCount()
{
    return MR_ICALL("OndrelEngine.Event::get_clickCount()", int32_t (*)(EventRef))(EventRef(this));
}

char16_t Event::get_character()
{
    return static_cast<char16_t>(MR_ICALL("OndrelEngine.Event::get_character()", uint16_t (*)(EventRef))(EventRef(this)));
}

void Event::set_character(char16_t value)
{
    MR_ICALL("OndrelEngine.Event::set_character(System.Char)", void (*)(EventRef, uint16_t))(EventRef(this), static_cast<uint16_t>(value));
}

mr::String Event::get_commandName()
{
    return MR_ICALL("OndrelEngine.Event::get_commandName()", mr::String (*)(EventRef))(EventRef(this));
}

int32_t Event::get_keyCode()
{
    return MR_ICALL("OndrelEngine.Event::get_keyCode()", int32_t (*)(EventRef))(EventRef(this));
}

void Event::set_keyCode(int32_t value)
{
    MR_ICALL("OndrelEngine.Event::set_keyCode(OndrelEngine.KeyCode)", void (*)(EventRef, int32_t))(EventRef(this), value);
}

void Event::set_displayIndex(int32_t value)
{
    MR_ICALL("OndrelEngine.Event::set_displayIndex(System.Int32)", void (*)(EventRef, int32_t))(EventRef(this), value);
}

void Event::Internal_Use()
{
    MR_ICALL("OndrelEngine.Event::Internal_Use()", void (*)(EventRef))(EventRef(this));
}

void Event::Internal_SetNativeEvent(mr::IntPtr pointer)
{
    MR_ICALL("OndrelEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void (*)(mr::IntPtr))(pointer);
}

bool Event::PopEvent(mr::Ref<Event> outEvent)
{
    return MR_ICALL("OndrelEngine.Event::PopEvent(OndrelEngine.Event)", bool (*)(EventRef))(outEvent);
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::EventType, c)
{
    using T = OndrelEngine::EventType;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "EventType");
    c.Value("MouseDown", T::MouseDown).Value("MouseUp", T::MouseUp).Value("MouseMove", T::MouseMove).Value("MouseDrag", T::MouseDrag);
    c.Value("KeyDown", T::KeyDown).Value("KeyUp", T::KeyUp).Value("ScrollWheel", T::ScrollWheel).Value("Repaint", T::Repaint);
    c.Value("Layout", T::Layout).Value("DragUpdated", T::DragUpdated).Value("DragPerform", T::DragPerform).Value("Ignore", T::Ignore);
    c.Value("Used", T::Used).Value("ValidateCommand", T::ValidateCommand).Value("ExecuteCommand", T::ExecuteCommand);
    c.Value("DragExited", T::DragExited).Value("ContextClick", T::ContextClick).Value("MouseEnterWindow", T::MouseEnterWindow);
    c.Value("MouseLeaveWindow", T::MouseLeaveWindow);
}

MR_DESCRIBE_ENUM(OndrelEngine::EventModifiers, c)
{
    using M = OndrelEngine::EventModifiers;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "EventModifiers").Attr<System::FlagsAttribute>();
    c.Value("None", M::None).Value("Shift", M::Shift).Value("Control", M::Control).Value("Alt", M::Alt).Value("Command", M::Command);
    c.Value("Numeric", M::Numeric).Value("CapsLock", M::CapsLock).Value("FunctionKey", M::FunctionKey);
}

MR_DESCRIBE_ENUM(OndrelEngine::FocusType, c)
{
    using F = OndrelEngine::FocusType;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "FocusType");
    c.Value("Native", F::Native).Value("Keyboard", F::Keyboard).Value("Passive", F::Passive);
}

MR_DESCRIBE(OndrelEngine::Event, c)
{
    using OndrelEngine::Event;
    c.Name(OndrelEngine::kIMGUIModuleAssembly, "OndrelEngine", "Event").Sealed().HasFinalizer();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    MR_STATIC_FIELD(c, s_CurrentEvent, mr::Private);
    MR_STATIC_FIELD(c, s_SharedMasterEvent, mr::Private);
    MR_STATIC_FIELD(c, s_KeyNameCodes, mr::Private);
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_PROPERTY_GET(c, rawType);
    MR_PROPERTY(c, type);
    MR_METHOD(c, GetTypeForControl, mr::Public);
    MR_PROPERTY_GET(c, mousePosition);
    MR_PROPERTY(c, modifiers);
    MR_PROPERTY_GET(c, clickCount);
    MR_PROPERTY(c, character);
    MR_PROPERTY_GET(c, commandName);
    MR_PROPERTY(c, keyCode);
    c.Property("displayIndex", nullptr, c.template Method<&Event::set_displayIndex>("set_displayIndex", mr::Public).Info());
    MR_PROPERTY_GET(c, current);
    MR_METHOD(c, Use, mr::Public);
    MR_METHOD(c, ReadMousePosition, mr::Internal);
    MR_METHOD(c, HasModifierValue1, mr::Internal);
    MR_METHOD(c, HasModifierValue4, mr::Internal);
    MR_METHOD(c, IsKeyEventType, mr::Internal);
    MR_METHOD(c, IsPointerEventType, mr::Internal);
    MR_STATIC_METHOD(c, GetCurrentEvent, mr::Internal);
    MR_STATIC_METHOD(c, Internal_MakeMasterEventCurrent, mr::Private);
    MR_STATIC_METHOD(c, ParseKeyboardEvent, mr::Public);
    MR_STATIC_METHOD(c, PopEvent, mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public).Virtual();
    MR_METHOD(c, Equals, mr::Public).Virtual();
    MR_METHOD(c, ToString, mr::Public).Virtual();
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Cleanup, mr::Private);
    MR_METHOD(c, Internal_Use, mr::Private);
    MR_METHOD(c, Internal_GetMousePosition, mr::Private);
    MR_STATIC_METHOD(c, Internal_SetNativeEvent, mr::Private);
}
