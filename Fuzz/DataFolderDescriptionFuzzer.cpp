// Feeds arbitrary text to the data-folder writer's description reader, then checks what it
// returned: success exactly when no line was refused; every message names the source and a line
// of the text; every object's parent is an object of its scene named before it; every field
// belongs to a component or script of its object and names a line after that component's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += text[i] == '\n';
    if (size > 0 && text.back() != '\n')
        ++lines;

    DataFolderDescription description;
    std::vector<std::string> errors;
    const bool parsed = ParseDataFolderDescription(text, "fuzz.txt", description, errors);
    if (parsed != errors.empty())
        std::abort();
    for (const std::string& error : errors)
    {
        if (error.rfind("fuzz.txt:", 0) != 0)
            std::abort();
        const unsigned long line = std::strtoul(error.c_str() + 9, nullptr, 10);
        if (line < 1 || line > lines)
            std::abort();
    }
    for (const DescribedScene& scene : description.scenes)
    {
        for (size_t i = 0; i < scene.objects.size(); ++i)
        {
            const DescribedObject& object = scene.objects[i];
            bool parentKnown = object.parent.empty();
            for (size_t j = 0; j < i && !parentKnown; ++j)
                parentKnown = scene.objects[j].name == object.parent;
            if (!parentKnown)
                std::abort();
            for (const DescribedComponent& component : object.components)
            {
                if (component.className.empty() || component.line < 1 || static_cast<size_t>(component.line) > lines)
                    std::abort();
                for (const StoredFieldValue& field : component.fields)
                    if (field.path.empty() || field.line <= component.line || static_cast<size_t>(field.line) > lines)
                        std::abort();
            }
        }
    }
    return 0;
}
