// The text description of a player data folder that the data-folder writer turns into a bundle.
// One statement per line; "#" starts a comment; words are separated by blanks, and a word in
// double quotes may hold blanks ("\"" and "\\" escape inside it):
//
//   boot <key>=<value>                    a line of "Data/boot.config"
//   set <ManagerClass> <field> <value>... a stored field of a settings manager, by its stored
//                                         name ("m_TimeScale", "scenes", "Fixed Timestep"; members
//                                         of a compound field joined by "."); an array takes any
//                                         number of values, a string one
//   scene <path>                          a scene of the build, its objects following; the first
//                                         is the first scene ("level0"), the next "level1", …
//   object <name> [parent <name>]         a game object of the scene with its transform; the
//                                         parent is an object of the same scene named earlier
//     position <x> <y> <z>                local position (default 0 0 0)
//     rotation <x> <y> <z> <w>            local rotation quaternion (default 0 0 0 1)
//     scale <x> <y> <z>                   local scale (default 1 1 1)
//     active <true|false>                 whether the object is active (default true)
//     tag <name>                          the object's tag: one the tag manager knows ("MainCamera",
//                                         "Player", ...; default "Untagged")
//     layer <name|number>                 the object's layer: 0 to 31, or a name the tag manager
//                                         knows, built in ("Default", "UI", ...) or given by
//                                         "set TagManager layers" (its values 8 to 31 name the
//                                         user layers; default 0)
//     resource <path>                     the object (a root) and what is below it form a resource
//                                         at the path ("Props/Crate", for Resources.Load): stored
//                                         in "resources.assets", not in the scene
//     component <Class>                   an engine component of the object (for example Camera);
//                                         "RectTransform" makes its transform a rect transform
//     script <assembly> <class>           a script component: the class (with its namespace,
//                                         "Brelloq.Demo.Lantern") of a script assembly of the build
//       field <name> <value>...           a stored field of the last component or script, by its
//                                         stored name (members of a compound field joined by ".");
//                                         a vector takes its members' values in order, a reference
//                                         the name of an object of the same scene (or "none"; a
//                                         component as "<object>:<class>", "Hips:Transform",
//                                         "Loader:Brelloq.Demo.Lantern", the first of that class
//                                         on the object; an entry of the engine's built-in
//                                         resources as "builtin:<class>:<name>",
//                                         "builtin:Font:Arial.ttf"), an
//                                         array any number of values, a string one; an array of
//                                         records (a list of a serializable class) takes its
//                                         element count (new ones at their defaults), and a
//                                         record's fields go by its index ("groups.0.levels")
//   clip <name>                           an animation clip the scene holds, its keys following;
//                                         references to it name it like an object
//     key <path> <attribute> <Class> <time> <value>
//                                         a key of the clip's float curve of that transform path
//                                         ("" for the root), attribute and target class; keys of
//                                         one curve may come in any order, one per time
//     vkey <path> <position|euler|scale> <time> <x> <y> <z> [<slope x> <slope y> <slope z>]
//                                         a key of the clip's position, Euler rotation (degrees)
//                                         or scale curve of the path, with its in- and out-slope
//                                         (default 0 0 0)
//     event <time> <function> [<text>]    an event calling the scripts' method of that name
//     generic                             marks the clip generic: its position and scale keys also
//                                         make a muscle clip of Hermite curves on the key paths,
//                                         which animators play
//     legacy <wrap mode>                  marks the clip legacy, with its wrap mode (0 default,
//                                         1 clamp, 2 loop, 4 ping-pong, 8 clamp forever)
//     pose <time> [<muscle> <value>]...   a humanoid pose of the clip at that time (0 or later):
//                                         the named body muscles ("Left Forearm Stretch",
//                                         quoted) at their values, -1 to 1, every other muscle
//                                         the clip's poses name at 0; a clip with poses is a
//                                         humanoid muscle clip (a curve per named muscle, flat
//                                         at each pose and eased between them) looping over its
//                                         last pose's time, which animators of a humanoid
//                                         avatar play; not with "generic"
//   avatar <name> <root object>           an avatar of the scene whose skeleton is the named object
//                                         and every object under it (a node per object, its id
//                                         the CRC-32 of its path below the root), with their
//                                         local transforms as its poses and the paths as names
//     bone <human bone> <object>          maps a human bone ("Hips", "LeftLowerArm", ...) to an
//                                         object below the root (each bone and object once);
//                                         with bones the avatar is humanoid (its human skeleton
//                                         the same nodes, "Hips" mapped) and a bone's joint has
//                                         type 1, no pre- or post-rotation, signs +1, limits of
//                                         -60 to 60 degrees on each axis and the length of its
//                                         object's first child's position (0 for none)
//     limit <human bone> <min x> <min y> <min z> <max x> <max y> <max z>
//                                         a mapped bone's joint limits in degrees (-180 to 0 for
//                                         a minimum, 0 to 180 for a maximum)
//     axes <human bone> <type> <pre x> <pre y> <pre z> <pre w> <post x> <post y> <post z>
//          <post w> <sign x> <sign y> <sign z>
//                                         a mapped bone's joint type (0 to 3), its pre- and
//                                         post-rotation (unit quaternions) and axis signs (1 or -1)
//   controller <name> <state> <state> <bool parameter> <seconds> [<clip> <clip>]
//                                         an animator controller of the scene: the first state
//                                         goes to the second while the parameter is set and back
//                                         while it is not, each without exit time and fading for
//                                         that many seconds; each state plays a clip of the scene
//                                         when two are named; names are kept by their CRC-32
//   manager <Class>                       a scene settings manager of the last scene (a level
//                                         manager such as RenderSettings), stored with the scene
//                                         in place of the one the player makes at its defaults
//     field <name> <value>...             a stored field of the manager, as for a component
//   shader <name>                         a stored shader of the last scene: the asset baker's shader
//                                         of that name ("Standard"; the baker's shaders.txt)
//   texture <name> <png>                  a stored texture of the last scene: the picture (a path
//                                         beside the description) decoded into RGBA32, with mips
//   mesh <name> <built-in mesh>           a stored mesh of the last scene: the generated primitive of
//                                         that built-in name ("Cube.fbx", "Plane.fbx", ...)
//   skinnedmesh <name> <built-in mesh> <root object> <size>
//                                         a stored skinned mesh of the last scene, in the space of
//                                         the root (an object of the scene): one piece per object
//                                         below the root (those an "avatar" of that root makes
//                                         nodes, in the order of their lines), each the built-in
//                                         mesh scaled by the size and moved to its object's rest
//                                         position; its bones are those objects in that order,
//                                         named by the CRC-32 of their paths below the root (an
//                                         avatar's node ids), with the inverses of their rest
//                                         placements as bind poses; a piece's vertices follow its
//                                         bone by 0.75 and that bone's parent by 0.25 (its bone
//                                         alone when the parent is the root). A
//                                         "SkinnedMeshRenderer" on the root draws it: through its
//                                         "m_Bones" (the objects, in the same order) or, with
//                                         none, from an Animator on the root with that avatar
//   sprite <name> <texture> <pixels per unit> [<x> <y> <width> <height>]
//                                         a stored sprite of the last scene: the rectangle (pixels,
//                                         from the bottom left; the whole picture when left out)
//                                         of a "texture" of the scene, pivot in its centre, as a
//                                         quad of two triangles
//   atlas <name> <tag> <texture> <sprite>...
//                                         a stored sprite atlas of the last scene with that tag
//                                         whose page is a "texture" of the scene, packing the named
//                                         "sprite"s of the scene at their own rectangles of the page:
//                                         each sprite takes the tag and a render-data key of its
//                                         own and keeps no texture, so it draws once a script has
//                                         registered the atlas (answering the atlas manager's
//                                         request for the tag); a sprite packs into one atlas
//   material <name> shader <shader>       a stored material of the last scene on a shader of its
//                                         "shader" lines; its saved values follow:
//     float <property> <value>
//     color <property> <r> <g> <b> <a>
//     texture <property> <texture>        a texture of the scene's "texture" lines
//                                         The stored assets' names are references for the "field"
//                                         lines of the scene's components (as the objects' are).
//   customtexture <name>                  a stored custom render texture of the last scene (a
//                                         render texture a material draws into, updated by the
//                                         engine's custom texture manager); its stored fields
//                                         follow, by their stored names, as for a component:
//     field <name> <value>...             ("m_Width", "m_Material" naming a "material" of the
//                                         scene, "m_InitColor", "m_UpdateZones" with its count
//                                         and "m_UpdateZones.0.updateZoneCenter", ...)
//   asset <name> <text>                   an asset of the "res:" catalog ("Assets/<name>")
//   resource <path> <assembly> <class>    a script object (a ScriptableObject class of a script
//                                         assembly of the build) that scripts load by path with
//                                         Resources.Load, stored in "resources.assets"
//     field <name> <value>...             a stored field of the resource, as for a script
//   textresource <path> <file>            a text asset scripts load by path with Resources.Load
//                                         (TextAsset), holding the bytes of the file (a path
//                                         beside the description), stored in "resources.assets"
//   audioresource <path> <file>           an audio clip scripts load by path with Resources.Load,
//                                         from a WAV or Ogg Vorbis file beside the description:
//                                         the clip in "resources.assets", the file's bytes inside
//                                         "resources.resource"
//   audioclip <name> <tone Hz> <seconds> <rate>
//                                         an audio clip of the last scene: a sine tone at half
//                                         amplitude, stored as a 16-bit mono WAV inside the
//                                         scene's resource file ("level<n>.resource")
//
// The indented statements belong to the last "object" ("key", "vkey", "event", "legacy",
// "generic" and "pose" to the last "clip", "bone", "limit" and "axes" to the last "avatar",
// "float", "color" and "texture" to the last "material", "field" to the last "resource", "manager" or
// "customtexture" when one follows the object). Single-threaded (a tool).
#pragma once

#include <string>
#include <vector>

#include "Tools/OndrelDataFolderWriter/StoredFieldPatch.h"

struct DescribedComponent
{
    std::string className; // an engine class, or a script's class with its namespace
    std::string assembly;  // the script's assembly; empty for an engine component
    std::vector<StoredFieldValue> fields;
    int line = 0;

    bool IsScript() const { return !assembly.empty(); }
};

struct DescribedObject
{
    std::string name;
    std::string parent;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    bool active = true;
    std::string tag; // empty: untagged
    int tagLine = 0;
    std::string layer; // empty: layer 0
    int layerLine = 0;
    std::string resourcePath; // not empty: a resource root, stored outside the scene
    std::vector<DescribedComponent> components;
};

struct DescribedClipKey
{
    std::string path;
    std::string attribute;
    std::string className;
    float time = 0.0f;
    float value = 0.0f;
    int line = 0;
};

struct DescribedVectorKey
{
    std::string path;
    std::string channel; // "position", "euler" or "scale"
    float time = 0.0f;
    float value[3] = {0.0f, 0.0f, 0.0f};
    float slope[3] = {0.0f, 0.0f, 0.0f};
    int line = 0;
};

struct DescribedClipEvent
{
    float time = 0.0f;
    std::string function;
    std::string text;
};

// A humanoid pose of a clip: body muscles (their indices) and values at a time.
struct DescribedMusclePose
{
    float time = 0.0f;
    std::vector<std::pair<int, float>> muscles;
    int line = 0;
};

struct DescribedClip
{
    std::string name;
    std::vector<DescribedClipKey> keys;
    int line = 0;
    std::vector<DescribedVectorKey> vectorKeys;
    std::vector<DescribedClipEvent> events;
    bool legacy = false;
    int wrapMode = 0;
    bool generic = false; // its position and scale keys also make a muscle clip for animators
    std::vector<DescribedMusclePose> poses; // in time order; not empty: a humanoid muscle clip
};

// A human bone of an avatar: the object it maps to and its joint's axes; limits in degrees.
struct DescribedHumanBone
{
    int bone = 0;
    std::string object;
    unsigned type = 1;
    float pre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float post[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float sign[3] = {1.0f, 1.0f, 1.0f};
    float min[3] = {-60.0f, -60.0f, -60.0f};
    float max[3] = {60.0f, 60.0f, 60.0f};
    int line = 0;
};

struct DescribedAvatar
{
    std::string name;
    std::string root; // an object of the same scene
    int line = 0;
    std::vector<DescribedHumanBone> bones; // not empty: a humanoid avatar
};

struct DescribedController
{
    std::string name;
    std::string states[2];
    std::string parameter;
    float seconds = 0.0f;
    std::vector<std::string> clips; // none or one per state, clips of the same scene
    int line = 0;
};

struct DescribedAudioClip
{
    std::string name;
    float toneHz = 0.0f;
    float seconds = 0.0f;
    int rate = 0;
};

// A saved value of a described material: "float", "color" or "texture", the property and its
// values as written.
struct DescribedMaterialValue
{
    std::string kind;
    std::string property;
    std::vector<std::string> values;
    int line = 0;
};

// A stored asset of a scene: "shader", "texture", "mesh", "skinnedmesh", "material", "sprite",
// "atlas" or "customtexture"; `source` is the shader's name, the picture's path, the built-in
// mesh's name (of a skinned mesh's pieces too), the material's shader, the sprite's texture or the
// atlas's page.
struct DescribedStoredAsset
{
    std::string kind;
    std::string name;
    std::string source;
    std::vector<DescribedMaterialValue> values;
    std::vector<float> numbers; // a sprite's pixels per unit, then its rectangle when given; a skinned mesh's size
    std::string tag;                  // an atlas's tag
    std::string root;                 // a skinned mesh's root object
    std::vector<std::string> sprites; // the sprites an atlas packs, in order
    std::vector<StoredFieldValue> fields; // a custom texture's stored fields
    int line = 0;
};

struct DescribedScene
{
    std::string path;
    std::vector<DescribedObject> objects;
    std::vector<DescribedClip> clips;
    std::vector<DescribedAudioClip> audioClips;
    std::vector<DescribedAvatar> avatars;
    std::vector<DescribedController> controllers;
    std::vector<DescribedStoredAsset> storedAssets;
    std::vector<DescribedComponent> managers; // the scene's settings managers with their fields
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

struct DescribedResource
{
    std::string path;           // as scripts ask for it
    DescribedComponent script;  // its class, assembly and stored fields
};

// A resource made from a file beside the description: "text" (a text asset) or "audio" (an audio
// clip of a WAV or Ogg Vorbis file).
struct DescribedFileResource
{
    std::string kind;
    std::string path; // as scripts ask for it
    std::string file; // beside the description
    int line = 0;
};

struct DataFolderDescription
{
    std::vector<std::string> bootLines;
    std::vector<DescribedSetting> settings;
    std::vector<DescribedScene> scenes; // in build order
    std::vector<DescribedAsset> assets;
    std::vector<DescribedResource> resources;
    std::vector<DescribedFileResource> fileResources;
};

/// Parses the text; false with one message per bad line ("<source>:<line>: ...") in `errors`.
bool ParseDataFolderDescription(const std::string& text, const std::string& source, DataFolderDescription& description, std::vector<std::string>& errors);
