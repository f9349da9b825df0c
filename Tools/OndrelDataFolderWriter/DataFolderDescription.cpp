#include "Tools/OndrelDataFolderWriter/DataFolderDescription.h"

#include <cstdlib>
#include <sstream>

namespace DataFolderDescriptionDetail
{
// Splits a line into words; false when a quoted word is not closed.
bool SplitDescriptionWords(const std::string& line, std::vector<std::string>& words, bool& indented)
{
    words.clear();
    indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"')
        {
            ++i;
            bool closed = false;
            while (i < line.size())
            {
                const char c = line[i++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size())
                    word += line[i++];
                else
                    word += c;
            }
            if (!closed)
                return false;
        }
        else
        {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

bool ParseFloats(const std::vector<std::string>& words, size_t count, float* out)
{
    if (words.size() != count + 1)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(words[i + 1].c_str(), &end);
        if (end == words[i + 1].c_str() || *end != '\0')
            return false;
    }
    return true;
}
} // namespace DataFolderDescriptionDetail

bool ParseDataFolderDescription(const std::string& text, const std::string& source, DataFolderDescription& description, std::vector<std::string>& errors)
{
    using namespace DataFolderDescriptionDetail;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::string> words;
    auto fail = [&](const std::string& message) { errors.push_back(source + ":" + std::to_string(number) + ": " + message); };
    while (std::getline(lines, line))
    {
        ++number;
        bool indented = false;
        if (!SplitDescriptionWords(line, words, indented))
        {
            fail("a quoted word is not closed");
            continue;
        }
        if (words.empty())
            continue;
        const std::string& verb = words[0];
        if (indented)
        {
            if (description.objects.empty())
            {
                fail("\"" + verb + "\" belongs to an object, and no object precedes it");
                continue;
            }
            DescribedObject& object = description.objects.back();
            bool good = true;
            if (verb == "position")
                good = ParseFloats(words, 3, object.position);
            else if (verb == "rotation")
                good = ParseFloats(words, 4, object.rotation);
            else if (verb == "scale")
                good = ParseFloats(words, 3, object.scale);
            else if (verb == "active" && words.size() == 2 && (words[1] == "true" || words[1] == "false"))
                object.active = words[1] == "true";
            else if (verb == "component" && words.size() == 2)
                object.components.push_back(words[1]);
            else
            {
                fail("unknown object statement \"" + verb + "\" or wrong arguments");
                continue;
            }
            if (!good)
                fail("\"" + verb + "\" needs " + (verb == "rotation" ? "four" : "three") + " numbers");
            continue;
        }
        if (verb == "boot" && words.size() == 2 && words[1].find('=') != std::string::npos)
            description.bootLines.push_back(words[1]);
        else if (verb == "set" && words.size() >= 3)
        {
            DescribedSetting setting;
            setting.managerClass = words[1];
            setting.field.path = words[2];
            setting.field.values.assign(words.begin() + 3, words.end());
            description.settings.push_back(setting);
        }
        else if (verb == "scene" && words.size() == 2)
        {
            if (!description.scenePath.empty())
                fail("only one scene can be described");
            description.scenePath = words[1];
        }
        else if (verb == "object" && (words.size() == 2 || (words.size() == 4 && words[2] == "parent")))
        {
            if (description.scenePath.empty())
            {
                fail("an object needs a \"scene\" line before it");
                continue;
            }
            DescribedObject object;
            object.name = words[1];
            if (words.size() == 4)
            {
                bool known = false;
                for (const DescribedObject& earlier : description.objects)
                    known = known || earlier.name == words[3];
                if (!known)
                {
                    fail("the parent \"" + words[3] + "\" is not an object named earlier");
                    continue;
                }
                object.parent = words[3];
            }
            description.objects.push_back(object);
        }
        else if (verb == "asset" && words.size() == 3)
            description.assets.push_back({words[1], words[2]});
        else
            fail("unknown statement \"" + verb + "\" or wrong arguments");
    }
    return errors.empty();
}
