// The words of one line of a text description (the asset baker's shader descriptions and the
// data-folder writer's scene descriptions): blanks separate words, "#" starts a comment, double
// quotes hold a word with blanks in it, and inside them a backslash takes the next character as
// it is.
#pragma once

#include <string>
#include <vector>

// False when a quoted word is not closed.
inline bool SplitDescriptionLine(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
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
