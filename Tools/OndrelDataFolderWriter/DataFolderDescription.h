// The text description of a player data folder that the data-folder writer turns into a bundle.
// One statement per line; "#" starts a comment; words are separated by blanks, and a word in
// double quotes may hold blanks ("\"" and "\\" escape inside it):
//
//   boot <key>=<value>                    a line of "Data/boot.config"
//   set <ManagerClass> <field> <value>... a stored field of a settings manager, by its stored
//                                         name ("m_TimeScale", "scenes", "Fixed Timestep"; members
//                                         of a compound field joined by "."); an array takes any
//                                         number of values, a string one
//   scene <path>                          the first scene's path (level0); its objects follow
//   object <name> [parent <name>]         a game object of the scene with its transform; the
//                                         parent is an object named earlier
//     position <x> <y> <z>                local position (default 0 0 0)
//     rotation <x> <y> <z> <w>            local rotation quaternion (default 0 0 0 1)
//     scale <x> <y> <z>                   local scale (default 1 1 1)
//     active <true|false>                 whether the object is active (default true)
//     component <Class>                   a further component of the object
//   asset <name> <text>                   an asset of the "res:" catalog ("Assets/<name>")
//
// The indented statements belong to the last "object". Single-threaded (a tool).
#pragma once

#include <string>
#include <vector>

#include "Tools/OndrelDataFolderWriter/StoredFieldPatch.h"

struct DescribedObject
{
    std::string name;
    std::string parent;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    bool active = true;
    std::vector<std::string> components;
};

struct DescribedSetting
{
    std::string managerClass;
    StoredFieldValue field;
};

struct DescribedAsset
{
    std::string name;
    std::string text;
};

struct DataFolderDescription
{
    std::vector<std::string> bootLines;
    std::vector<DescribedSetting> settings;
    std::string scenePath;
    std::vector<DescribedObject> objects;
    std::vector<DescribedAsset> assets;
};

/// Parses the text; false with one message per bad line ("<source>:<line>: ...") in `errors`.
bool ParseDataFolderDescription(const std::string& text, const std::string& source, DataFolderDescription& description, std::vector<std::string>& errors);
