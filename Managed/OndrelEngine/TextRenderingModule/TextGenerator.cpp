// OndrelEngine.TextGenerator's cache and bindings, TextGenerationSettings' comparison, UIVertex's
// statics, and their descriptions.
#include "Managed/OndrelEngine/TextRenderingModule/TextGenerator.h"

#include <cmath>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Math/Mathf.h"
#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using GeneratorRef = mr::Ref<TextGenerator>;
using ObjectRef = mr::Ref<mr::Object>;

namespace
{
// Lays out text through the engine and reuses the result while text and settings stay the same. A
// request passes the cache test in PopulateWithError, then PopulateAlways records it, adjusts a
// copy of the settings to what the font supports and calls the engine. The vertex, character and
// line lists are not filled by the layout itself: it clears their fresh flags, and each getter
// fetches its list on the first read afterwards. Measuring a preferred size uses the same path and
// therefore replaces the cached layout. The UIVertex defaults are separate shared state, filled by
// the class constructor before a getter reads them.
mr::Array<ObjectRef> OneArgument(ObjectRef value)
{
    // The log functions take their format arguments as an array; element 0 is what {0} in the
    // messages refers to.
    mr::Array<ObjectRef> arguments = mr::Array<ObjectRef>::New(1);
    arguments[0] = value;
    return arguments;
}

// Mathf.Approximately with its floor (eight of Mathf.Epsilon) read once by the caller: the same
// comparison, operand order included (a NaN on either side compares unequal), for a record whose
// ten float fields are compared on every population.
inline float Larger(float a, float b)
{
    // A comparison with NaN is false, so the second operand is returned: Larger(NaN, 1) is 1, but
    // Larger(1, NaN) is NaN. Swapping operands would change that.
    return a > b ? a : b;
}
inline bool Near(float a, float b, float floor)
{
    // The tolerance is a millionth of the larger magnitude: 1000 and 1000.0005 differ by about
    // 0.0005, below 0.001, and count as equal. For two zeros that part is 0, and because the test
    // is strict it takes a floor above zero to make them equal. Two equal infinities subtract to
    // NaN and compare unequal.
    return std::fabs(b - a) < Larger(1e-6f * Larger(std::fabs(a), std::fabs(b)), floor);
}
} // namespace

// A function-local static is built on the first call, so the storage exists whenever a class
// description asks for its addresses, whatever the order of static initialisation. This access
// does not run the class constructor; code that reads the values goes through
// UIVertexStaticsInitialized.
UIVertexStatics& UIVertexStaticsStorage()
{
    static UIVertexStatics statics;
    return statics;
}

static const UIVertexStatics& UIVertexStaticsInitialized()
{
    // Makes sure cctor has filled the storage before a value is read from it.
    mr::EnsureClassInitialized(mr::ClassOf<UIVertex>());
    return UIVertexStaticsStorage();
}

void UIVertex::cctor()
{
    // Uses the raw storage because this is the initialisation itself; the checked accessor would
    // ask for the class to be initialised from within its own constructor.
    UIVertexStatics& s = UIVertexStaticsStorage();
    s.s_PlainColor = Color32(255, 255, 255, 255);
    s.s_PlainTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    // Resets the whole vertex first, so the fields not assigned below, position and uv0 to uv3,
    // hold their initial values.
    s.s_PlainVertex = UIVertex{};
    s.s_PlainVertex.normal = Vector3(0.0f, 0.0f, -1.0f);
    // Copied from the defaults set above, so those two assignments have to come first.
    s.s_PlainVertex.color = s.s_PlainColor;
    s.s_PlainVertex.tangent = s.s_PlainTangent;
}
Color32 UIVertex::get_plainColor() { return UIVertexStaticsInitialized().s_PlainColor; }
Vector4 UIVertex::get_plainTangent() { return UIVertexStaticsInitialized().s_PlainTangent; }
// Returned by value: a caller can edit its vertex without changing the shared default.
UIVertex UIVertex::get_plainVertex() { return UIVertexStaticsInitialized().s_PlainVertex; }

bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    // SameSettings makes this comparison inline through Near, so a change of tolerance has to be
    // made in both places.
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) && Mathf::Approximately(left.b, right.b) &&
           Mathf::Approximately(left.a, right.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

bool TextGenerationSettings::SameSettings(TextGenerationSettings other) const
{
    // The order is the one callers can rely on for speed: cheap fields first, the font last.
    const float floor = Mathf::get_Epsilon() * 8.0f;
    // Numbers of type int, flags and modes have to match exactly, floats within Near's tolerance:
    // a lineGap of 1.0 and one of 1.0000005 count as the same, a pointSize of 14 and 15 do not.
    // The chain stops at the first difference. A NaN or infinite value in a compared float makes
    // even identical settings differ, so such settings are laid out again on each request.
    return Near(tintColor.r, other.tintColor.r, floor) && Near(tintColor.g, other.tintColor.g, floor) &&
           Near(tintColor.b, other.tintColor.b, floor) && Near(tintColor.a, other.tintColor.a, floor) && pointSize == other.pointSize &&
           Near(pixelScale, other.pixelScale, floor) && bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           Near(lineGap, other.lineGap, floor) && styleFlags == other.styleFlags && markupEnabled == other.markupEnabled &&
           anchorMode == other.anchorMode && geometryAlign == other.geometryAlign && bestFit == other.bestFit &&
           computeBounds == other.computeBounds && horizontalMode == other.horizontalMode && verticalMode == other.verticalMode &&
           Near(areaSize.x, other.areaSize.x, floor) && Near(areaSize.y, other.areaSize.y, floor) &&
           Near(pivotPoint.x, other.pivotPoint.x, floor) && Near(pivotPoint.y, other.pivotPoint.y, floor) &&
           OndrelEngine::Object::op_Equality(font, other.font);
}

void TextGenerator::ctor(int32_t initialCapacity)
{
    Base::ctor();
    using System::Collections::Generic::List;
    // Room for four vertices per character, with one character to spare: an initialCapacity of 10
    // reserves 44 vertices and, below, 11 character records. These are starting capacities, not
    // limits.
    m_VertexList = mr::New<List<UIVertex>>((initialCapacity + 1) * 4);
    m_CharList = mr::New<List<UICharInfo>>(initialCapacity + 1);
    m_LineList = mr::New<List<UILineInfo>>(20);
    // Hands this wrapper to the engine, after the base constructor and the lists are in place.
    Init();
}

void TextGenerator::Dispose()
{
    // The engine call is passed as a callback, so ReleaseOwnedNative decides whether and when it
    // runs.
    ReleaseOwnedNative([this] { Dispose_cpp(); });
}

void TextGenerator::Finalize()
{
    // Goes through Dispose, so explicit disposal and finalisation share one release path.
    FinalizeOwnedNative(*this, [this] { Dispose(); });
}

int32_t TextGenerator::PopulateWithError(mr::String text, TextGenerationSettings settings)
{
    // m_Generated is tested first because before the first layout the cached text and settings
    // describe nothing. A failed layout is cached too: repeating the request returns the same
    // error bits without another engine call. On a hit the fresh flags are untouched, so lists
    // already fetched stay valid.
    if (m_Generated && text == m_CachedString && m_LastSettings.SameSettings(settings))
        return m_LastErrors;
    m_LastErrors = PopulateAlways(text, settings);
    return m_LastErrors;
}

// Turns the error bits into log messages and returns true just when there are none. As errors come
// from the cache as well, repeating an unchanged failing request logs its messages again.
bool TextGenerator::PopulateWithErrors(mr::String text, TextGenerationSettings settings, mr::Ref<OndrelEngine::Object> context)
{
    const int32_t errors = PopulateWithError(text, settings);
    if (errors == 0)
        return true;
    // The bits are tested separately, so one call can log both messages. A missing font has no
    // message of its own here; the caller sees the false result.
    if ((errors & kErrorSizeOverride) != 0)
        Debug::LogErrorFormat(context, u"Font '{0}' is not dynamic, which is required to override its size"_ms, OneArgument(settings.font));
    if ((errors & kErrorStyleOverride) != 0)
        Debug::LogErrorFormat(context, u"Font '{0}' is not dynamic, which is required to override its style"_ms, OneArgument(settings.font));
    return false;
}

int32_t TextGenerator::PopulateAlways(mr::String text, TextGenerationSettings settings)
{
    m_CachedString = text;
    m_Generated = true;
    // The lists still hold the previous layout at this point; clearing the flags makes each getter
    // fetch again on its next read.
    m_VertsFresh = false;
    m_CharsFresh = false;
    m_LinesFresh = false;
    // Keeps the settings as the caller gave them, before validation. If the adjusted copy were
    // stored, a pointSize of 24 on a non-dynamic font would be kept as 0, the next identical
    // request would not match it, and the text would be laid out each time.
    m_LastSettings = settings;
    TextGenerationSettings v = ValidatedSettings(settings);
    uint32_t errors = 0;
    // Without a live font the engine call is skipped and the error is recorded as this layout's
    // result.
    if (!OndrelEngine::Object::op_Implicit(v.font))
    {
        errors = kErrorNoFont;
    }
    else
    {
        // The arguments are matched by position and many share a type, so a swap would still
        // compile: verticalMode goes before horizontalMode, and the minimum size before the
        // maximum. The outcome is taken from errors, which is passed by reference; the bool result
        // is not used.
        Populate_Internal(text, v.font, v.tintColor, v.pointSize, v.pixelScale, v.lineGap, v.styleFlags, v.markupEnabled, v.bestFit,
            v.bestFitMinSize, v.bestFitMaxSize, v.verticalMode, v.horizontalMode, v.computeBounds, v.anchorMode, v.areaSize.x, v.areaSize.y,
            v.pivotPoint.x, v.pivotPoint.y, v.allowOutOfBounds, v.geometryAlign, errors);
    }
    m_LastErrors = static_cast<int32_t>(errors);
    return m_LastErrors;
}

// Works on its by-value copy and returns it, so the caller's settings stay as they were. Dynamic
// fonts pass unchanged; for other fonts, and when there is no live font, size, style and best fit
// are switched off.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    const bool alive = OndrelEngine::Object::op_Implicit(settings.font);
    // The alive test comes first so that get_dynamic is not called through a missing font.
    if (alive && settings.font->get_dynamic())
        return settings;
    // Warns when there is an override to drop, and so stays quiet for size 0 with the Normal
    // style. For example, size 24 in Bold gives one warning and becomes 0 and Normal. As this runs
    // once per layout, cached requests do not repeat the warning.
    if (settings.pointSize != 0 || settings.styleFlags != FontStyle::Normal)
    {
        if (alive)
            Debug::LogWarningFormat(settings.font, u"Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic."_ms,
                OneArgument(settings.font->get_name()));
        // Reset outside the alive test: without a live font the overrides are dropped too, just
        // without a warning.
        settings.pointSize = 0;
        settings.styleFlags = FontStyle::Normal;
    }
    if (settings.bestFit)
    {
        if (alive)
            Debug::LogWarningFormat(settings.font, u"Best fit is only supported for dynamic fonts. Font '{0}' is not dynamic."_ms, OneArgument(settings.font->get_name()));
        settings.bestFit = false;
    }
    return settings;
}

float TextGenerator::GetPreferredWidth(mr::String text, TextGenerationSettings settings)
{
    // Changes the local copy, but this copy is what the cache then remembers. A later request with
    // the caller's own settings is laid out again if these three fields differ from it.
    settings.horizontalMode = 1;
    settings.verticalMode = 1;
    settings.computeBounds = true;
    PopulateWithError(text, settings);
    // The engine reports the extents of its latest layout, so they are read directly after it;
    // computeBounds is switched on above for this purpose.
    return get_rectExtents().get_width();
}

float TextGenerator::GetPreferredHeight(mr::String text, TextGenerationSettings settings)
{
    // Unlike GetPreferredWidth, this leaves horizontalMode as given. Asking for width and then
    // height of the same text therefore needs a second layout unless horizontalMode was already 1.
    settings.verticalMode = 1;
    settings.computeBounds = true;
    PopulateWithError(text, settings);
    return get_rectExtents().get_height();
}

// Returns the generator's own list, not a copy. The same list is refilled after a later layout, so
// a caller that needs to keep the contents has to copy them.
ListRef<UIVertex> TextGenerator::get_Vertices()
{
    if (!m_VertsFresh)
    {
        GetVerticesInternal(m_VertexList);
        // Set after the fetch: if the engine call raises, the flag stays false and the next read
        // tries again.
        m_VertsFresh = true;
    }
    return m_VertexList;
}

// Has a flag separate from the vertices, so a caller that reads just the characters does not pay
// for fetching the other lists.
ListRef<UICharInfo> TextGenerator::get_Characters()
{
    if (!m_CharsFresh)
    {
        GetCharactersInternal(m_CharList);
        m_CharsFresh = true;
    }
    return m_CharList;
}

// Follows the same fetch-on-first-read rule, and likewise returns the shared list.
ListRef<UILineInfo> TextGenerator::get_Lines()
{
    if (!m_LinesFresh)
    {
        GetLinesInternal(m_LineList);
        m_LinesFresh = true;
    }
    return m_LineList;
}

Rect TextGenerator::get_rectExtents()
{
    // The engine writes the rectangle through a reference. It is asked anew on each call, as no
    // copy is kept here.
    Rect value;
    INTERNAL_get_rectExtents(value);
    return value;
}

bool TextGenerator::Populate_Internal(mr::String text, mr::Ref<Font> font, Color color, int32_t fontSize, float scaleFactor, float lineSpacing,
    FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize, int32_t verticalOverFlow,
    int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY,
    bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    // The engine entry is static and takes the generator as its first argument. It wants the
    // colour by reference, which the by-value parameter supplies.
    return INTERNAL_CALL_Populate_Internal_cpp(GeneratorRef(this), text, font, color, fontSize, scaleFactor, lineSpacing, style, richText,
        resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow, updateBounds, anchor, extentsX,
        extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry, error);
}

void TextGenerator::Init()
{
    MR_ICALL("OndrelEngine.TextGenerator::Init()", void (*)(GeneratorRef))(GeneratorRef(this));
}
void TextGenerator::Dispose_cpp()
{
    MR_ICALL("OndrelEngine.TextGenerator::Dispose_cpp()", void (*)(GeneratorRef))(GeneratorRef(this));
}
bool TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(GeneratorRef self, mr::String text, mr::Ref<Font> font, Color& color, int32_t fontSize,
    float scaleFactor, float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
    int32_t resizeTextMaxSize, int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    // The adjacent literals join into one lookup string, so no separator may be lost or added
    // where they meet. Its 23 parameter types follow the function type below in order, and an & in
    // the string stands for a C++ reference. As the managed method is static, the generator itself
    // is listed, unlike in the instance calls.
    return MR_ICALL("OndrelEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(OndrelEngine.TextGenerator,System.String,OndrelEngine.Font,"
                    "OndrelEngine.Color&,System.Int32,System.Single,System.Single,OndrelEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,"
                    "System.Int32,System.Int32,System.Int32,System.Boolean,OndrelEngine.TextAnchor,System.Single,System.Single,System.Single,"
                    "System.Single,System.Boolean,System.Boolean,System.UInt32&)",
        bool (*)(GeneratorRef, mr::String, mr::Ref<Font>, Color&, int32_t, float, float, FontStyle, bool, bool, int32_t, int32_t, int32_t, int32_t,
            bool, TextAnchor, float, float, float, float, bool, bool, uint32_t&))(self, text, font, color, fontSize, scaleFactor, lineSpacing,
        style, richText, resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow, updateBounds, anchor,
        extentsX, extentsY, pivotX, pivotY, generateOutOfBounds, alignByGeometry, error);
}
void TextGenerator::INTERNAL_get_rectExtents(Rect& value)
{
    MR_ICALL("OndrelEngine.TextGenerator::INTERNAL_get_rectExtents(OndrelEngine.Rect&)", void (*)(GeneratorRef, Rect&))(GeneratorRef(this), value);
}
// The list travels as a plain object reference, matching System.Object in the signature, so the
// compiler does not check that the right kind of list is passed.
void TextGenerator::GetVerticesInternal(ObjectRef vertices)
{
    MR_ICALL("OndrelEngine.TextGenerator::GetVerticesInternal(System.Object)", void (*)(GeneratorRef, ObjectRef))(GeneratorRef(this), vertices);
}
// Asks the engine directly, so the count can be read without filling the character list.
int32_t TextGenerator::get_characterCount()
{
    return MR_ICALL("OndrelEngine.TextGenerator::get_characterCount()", int32_t (*)(GeneratorRef))(GeneratorRef(this));
}
void TextGenerator::GetCharactersInternal(ObjectRef characters)
{
    MR_ICALL("OndrelEngine.TextGenerator::GetCharactersInternal(System.Object)", void (*)(GeneratorRef, ObjectRef))(GeneratorRef(this), characters);
}
int32_t TextGenerator::get_lineCount()
{
    return MR_ICALL("OndrelEngine.TextGenerator::get_lineCount()", int32_t (*)(GeneratorRef))(GeneratorRef(this));
}
void TextGenerator::GetLinesInternal(ObjectRef lines)
{
    MR_ICALL("OndrelEngine.TextGenerator::GetLinesInternal(System.Object)", void (*)(GeneratorRef, ObjectRef))(GeneratorRef(this), lines);
}
} // namespace OndrelEngine

MR_DESCRIBE_VALUE(OndrelEngine::UIVertex, c)
{
    using OndrelEngine::UIVertex;
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "UIVertex");
    // Installs cctor as the static constructor that the getters trigger through
    // EnsureClassInitialized; without it the plain defaults would not be filled in.
    c.Class()->m_StaticConstructor = &UIVertex::cctor;
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, normal, mr::Public);
    MR_FIELD(c, color, mr::Public);
    MR_FIELD(c, uv0, mr::Public);
    MR_FIELD(c, uv1, mr::Public);
    MR_FIELD(c, uv2, mr::Public);
    MR_FIELD(c, uv3, mr::Public);
    MR_FIELD(c, tangent, mr::Public);
    // Registers addresses in the raw storage. No value is read here, so the class constructor need
    // not have run yet.
    c.StaticField("s_PlainColor", &OndrelEngine::UIVertexStaticsStorage().s_PlainColor, mr::Private);
    c.StaticField("s_PlainTangent", &OndrelEngine::UIVertexStaticsStorage().s_PlainTangent, mr::Private);
    c.StaticField("s_PlainVertex", &OndrelEngine::UIVertexStaticsStorage().s_PlainVertex, mr::Private);
    MR_PROPERTY_GET(c, plainColor);
    MR_PROPERTY_GET(c, plainTangent);
    MR_PROPERTY_GET(c, plainVertex);
}

MR_DESCRIBE_VALUE(OndrelEngine::UICharInfo, c)
{
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "UICharInfo");
    MR_FIELD(c, cursorPos, mr::Public);
    MR_FIELD(c, charWidth, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::UILineInfo, c)
{
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "UILineInfo");
    MR_FIELD(c, startCharIdx, mr::Public);
    MR_FIELD(c, height, mr::Public);
    MR_FIELD(c, topY, mr::Public);
    MR_FIELD(c, leading, mr::Public);
}

MR_DESCRIBE_VALUE(OndrelEngine::TextGenerationSettings, c)
{
    using OndrelEngine::TextGenerationSettings;
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "TextGenerationSettings");
    MR_FIELD(c, font, mr::Public);
    MR_FIELD(c, tintColor, mr::Public);
    MR_FIELD(c, pointSize, mr::Public);
    MR_FIELD(c, lineGap, mr::Public);
    MR_FIELD(c, markupEnabled, mr::Public);
    MR_FIELD(c, pixelScale, mr::Public);
    MR_FIELD(c, styleFlags, mr::Public);
    MR_FIELD(c, anchorMode, mr::Public);
    MR_FIELD(c, geometryAlign, mr::Public);
    MR_FIELD(c, bestFit, mr::Public);
    MR_FIELD(c, bestFitMinSize, mr::Public);
    MR_FIELD(c, bestFitMaxSize, mr::Public);
    MR_FIELD(c, computeBounds, mr::Public);
    MR_FIELD(c, verticalMode, mr::Public);
    MR_FIELD(c, horizontalMode, mr::Public);
    MR_FIELD(c, areaSize, mr::Public);
    MR_FIELD(c, pivotPoint, mr::Public);
    MR_FIELD(c, allowOutOfBounds, mr::Public);
    MR_METHOD(c, SameSettings, mr::Public);
    MR_STATIC_METHOD(c, CompareColors, mr::Private);
    MR_STATIC_METHOD(c, CompareVector2, mr::Private);
}

MR_DESCRIBE(OndrelEngine::TextGenerator, c)
{
    using OndrelEngine::TextGenerator;
    // HasFinalizer goes with the Finalize method registered below, which releases the engine part
    // of a generator that was not disposed.
    c.Name(OndrelEngine::kTextRenderingModuleAssembly, "OndrelEngine", "TextGenerator").Sealed().HasFinalizer();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, m_OwnedNativePtr, mr::Internal);
    MR_FIELD(c, m_CachedString, mr::Private);
    MR_FIELD(c, m_LastSettings, mr::Private);
    MR_FIELD(c, m_Generated, mr::Private);
    MR_FIELD(c, m_LastErrors, mr::Private);
    MR_FIELD(c, m_VertexList, mr::Private);
    MR_FIELD(c, m_CharList, mr::Private);
    MR_FIELD(c, m_LineList, mr::Private);
    MR_FIELD(c, m_VertsFresh, mr::Private);
    MR_FIELD(c, m_CharsFresh, mr::Private);
    MR_FIELD(c, m_LinesFresh, mr::Private);
    // The constructor is overloaded, so each form is picked out by its signature.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(int32_t));
    MR_METHOD(c, Dispose, mr::Public).Virtual();
    MR_METHOD(c, Finalize, mr::Protected).Virtual();
    MR_METHOD(c, Invalidate, mr::Public);
    MR_METHOD(c, Populate, mr::Public);
    // Easily confused with the next entry: this public one returns a bool and logs, while the
    // private PopulateWithError returns the error bits and holds the cache test.
    MR_METHOD(c, PopulateWithErrors, mr::Public);
    MR_METHOD(c, PopulateWithError, mr::Private);
    MR_METHOD(c, PopulateAlways, mr::Private);
    MR_METHOD(c, ValidatedSettings, mr::Private);
    MR_METHOD(c, GetPreferredWidth, mr::Public);
    MR_METHOD(c, GetPreferredHeight, mr::Public);
    MR_PROPERTY_GET(c, Vertices);
    MR_PROPERTY_GET(c, Characters);
    MR_PROPERTY_GET(c, Lines);
    MR_PROPERTY_GET(c, LastCharacterIndex);
    MR_METHOD(c, FillVertices, mr::Public);
    MR_METHOD(c, FillCharacters, mr::Public);
    MR_METHOD(c, FillLines, mr::Public);
    MR_PROPERTY_GET(c, rectExtents);
    MR_PROPERTY_GET(c, characterCount);
    MR_PROPERTY_GET(c, lineCount);
    MR_METHOD(c, Init, mr::Private);
    MR_METHOD(c, Dispose_cpp, mr::Private);
    MR_METHOD(c, Populate_Internal, mr::Private);
    MR_STATIC_METHOD(c, INTERNAL_CALL_Populate_Internal_cpp, mr::Private);
    MR_METHOD(c, INTERNAL_get_rectExtents, mr::Private);
    MR_METHOD(c, GetVerticesInternal, mr::Private);
    MR_METHOD(c, GetCharactersInternal, mr::Private);
    MR_METHOD(c, GetLinesInternal, mr::Private);
}
