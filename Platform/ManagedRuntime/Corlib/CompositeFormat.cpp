/*
 * Turns a composite format and its arguments into text in a single left-to-right scan. The managed
 * Format overloads convert their object array with ArgumentsOf and pass the list to
 * FormatArguments, which runs AppendComposite and makes a String of the result. AppendComposite
 * copies literal text, parses each item and asks AppendArgumentText for the argument's text, then
 * pads it to the item's width. Text gathers in a local buffer and reaches the caller's string only
 * once the whole format has been processed.
 */
#include "Platform/ManagedRuntime/Corlib/CompositeFormat.h"

#include "Platform/ManagedRuntime/Corlib/Primitives.h"

namespace mr {

namespace {

constexpr int32_t kCompositeLimit = 1000000;  // indexes and alignments at or above this are malformed

[[noreturn]] void ThrowBadComposite()
{
    Throw<System::FormatException>(String::FromUtf8("Input string was not in a correct format."));
}

// Reads at least one digit and leaves pos on the first character after the number. The limit is
// tested after each digit, so value is below 1000000 before it is multiplied and reaches at most
// 9999999, far from overflowing int32_t.
int32_t ReadCompositeNumber(std::u16string_view f, size_t& pos)
{
    if (pos >= f.size() || f[pos] < u'0' || f[pos] > u'9')
        ThrowBadComposite();
    int32_t value = 0;
    while (pos < f.size() && f[pos] >= u'0' && f[pos] <= u'9') {
        value = value * 10 + (f[pos] - u'0');
        if (value >= kCompositeLimit)
            ThrowBadComposite();
        ++pos;
    }
    return value;
}

void SkipCompositeBlanks(std::u16string_view f, size_t& pos)
{
    while (pos < f.size() && f[pos] == u' ')
        ++pos;
}

}  // namespace

// An argument is either a raw value with its class, used without a box, or an object pointer.
// Strings are tested before IFormattable and ignore the item's format.
void AppendArgumentText(std::u16string& out, const FormatArgument& a, std::u16string_view format, Ref<System::IFormatProvider> provider)
{
    if (a.m_ValueClass) {
        AppendValueText(out, a.m_ValueClass, a.m_Value, format, provider);
        return;
    }
    Object* o = a.m_Object;
    if (!o)
        return;
    ManagedClass* k = o->GetClass();
    if (k == ClassOf<StringObject>()) {
        out.append(String::FromObject(o).View());
    } else if (k->m_IsValueType) {
        AppendValueText(out, k, static_cast<BoxObject*>(o)->Value(), format, provider);
    } else if (auto* formattable = dynamic_cast<System::IFormattable*>(o)) {
        // An item without a format passes a default String, not an empty text built from the view.
        String formatText = format.empty() ? String() : String::FromUtf16(format.data(), format.size());
        out.append(formattable->ToString(formatText, provider).View());
    } else {
        out.append(o->ToString().View());
    }
}

void AppendComposite(std::u16string& result, Ref<System::IFormatProvider> provider, std::u16string_view f, const FormatArgument* args,
                     int32_t count)
{
    // Building the text apart means that an exception midway, even one from an argument's own
    // ToString, leaves result unchanged.
    std::u16string out;
    std::u16string itemFormat;
    std::u16string item;
    size_t pos = 0;
    const size_t length = f.size();
    while (true) {
        // Copies literal text and turns doubled braces into single ones. It ends with pos either
        // at the end of the format or on the opening brace of an item.
        while (pos < length) {
            char16_t c = f[pos++];
            if (c == u'}') {
                if (pos < length && f[pos] == u'}')
                    ++pos;
                else
                    ThrowBadComposite();
            } else if (c == u'{') {
                if (pos < length && f[pos] == u'{') {
                    ++pos;
                } else {
                    // Stepping back keeps pos below length, so a lone brace at the very end is not
                    // taken for the end of the text. ReadCompositeNumber then finds no digit and
                    // throws.
                    --pos;
                    break;
                }
            }
            out.push_back(c);
        }
        if (pos == length)
            break;
        ++pos;  // the opening brace
        int32_t index = ReadCompositeNumber(f, pos);
        // Blanks may follow the index, the comma and the width, as in "{0 , 5 :X}". None may stand
        // before the index or between the minus sign and the digits.
        SkipCompositeBlanks(f, pos);
        bool leftAlign = false;
        int32_t width = 0;
        if (pos < length && f[pos] == u',') {
            ++pos;
            SkipCompositeBlanks(f, pos);
            if (pos < length && f[pos] == u'-') {
                leftAlign = true;
                ++pos;
            }
            width = ReadCompositeNumber(f, pos);
            SkipCompositeBlanks(f, pos);
        }
        itemFormat.clear();
        if (pos < length && f[pos] == u':') {
            ++pos;
            // The first single closing brace ends the item format, and doubled braces put one
            // brace into it: "{0:a}}b}" gives the format "a}b".
            while (true) {
                if (pos >= length)
                    ThrowBadComposite();
                char16_t c = f[pos++];
                if (c == u'{') {
                    if (pos < length && f[pos] == u'{')
                        ++pos;
                    else
                        ThrowBadComposite();
                } else if (c == u'}') {
                    if (pos < length && f[pos] == u'}') {
                        ++pos;
                    } else {
                        --pos;
                        break;
                    }
                }
                itemFormat.push_back(c);
            }
        }
        if (pos >= length || f[pos] != u'}')
            ThrowBadComposite();
        ++pos;
        // The index is checked only after the whole item has parsed, so a malformed item is
        // reported first.
        if (index >= count)
            Throw<System::FormatException>(
                String::FromUtf8("Index (zero based) must be greater than or equal to zero and less than the size of the argument list."));
        size_t start = out.size();
        // Without a width there is nothing to measure, so the text goes straight into out.
        if (width == 0) {
            AppendArgumentText(out, args[index], itemFormat, provider);
            continue;
        }
        item.clear();
        AppendArgumentText(item, args[index], itemFormat, provider);
        // A text longer than the width gives a negative pad and is kept whole. For "ab", width 5
        // gives three blanks before it and width -5 gives three after it.
        int32_t pad = width - static_cast<int32_t>(item.size());
        if (!leftAlign && pad > 0)
            out.append(static_cast<size_t>(pad), u' ');
        out.append(item);
        if (leftAlign && pad > 0)
            out.append(static_cast<size_t>(pad), u' ');
        (void)start;
    }
    // Swapping into an empty result spares copying the text.
    if (result.empty())
        result.swap(out);
    else
        result.append(out);
}

// A null element stays a null m_Object, which AppendArgumentText renders as no text.
std::vector<FormatArgument> ArgumentsOf(Array<Ref<Object>> args)
{
    std::vector<FormatArgument> list;
    if (!args)
        return list;
    int32_t n = args.get_Length();
    list.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        list[static_cast<size_t>(i)].m_Object = args.Data()[i].ObjectStart();
    return list;
}

String String::FormatArguments(Ref<System::IFormatProvider> provider, String format, const FormatArgument* args, int32_t count)
{
    std::u16string_view f = RequireText(format, "format");
    std::u16string out;
    out.reserve(f.size() + 16 * static_cast<size_t>(count));
    AppendComposite(out, provider, f, args, count);
    return String::FromUtf16(out.data(), out.size());
}

String String::Format(String format, Array<Ref<Object>> args)
{
    return Format(nullptr, format, args);
}

String String::Format(Ref<System::IFormatProvider> provider, String format, Array<Ref<Object>> args)
{
    // Checked here because ArgumentsOf would turn a null array into an empty list without
    // complaint.
    if (!args)
        Throw(CreateArgumentNullException("args"));
    std::vector<FormatArgument> list = ArgumentsOf(args);
    return FormatArguments(provider, format, list.data(), static_cast<int32_t>(list.size()));
}

}  // namespace mr
