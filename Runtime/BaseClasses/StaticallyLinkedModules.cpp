/*
 * Keeps a fixed table of module rows and, on registration, writes each named row's name into its
 * type records and appends three hooks per row to the core callback lists.
 * SetStaticallyLinkedModuleHooks fills a parallel override table that registration consults first,
 * so an override set after registration has no effect on the lists already filled. The two lookups
 * at the end only read the row table.
 */
#include "Runtime/BaseClasses/StaticallyLinkedModules.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Serialize/Json/JsonSerialization.h"

namespace
{
// Records of classes this engine does not register: their storage exists so that a module
// names all of its classes.
TypeRecord g_UnregisteredAnimation[2];
// The array lengths reach kModules through sizeof, so changing one also changes the count that the
// lookup by name reports.
TypeRecord g_UnregisteredAudio[13];
TypeRecord g_UnregisteredPhysics[9];
TypeRecord g_UnregisteredPhysics2D[26];
TypeRecord g_UnregisteredTextRendering[1];
TypeRecord g_UnregisteredWind[1];

// Stands in where a row has nothing to run, so every row still registers a non-null callback in
// each of the three lists.
void NoHook()
{
}

// classes is an array of pointers to records defined elsewhere, while unregistered points straight
// at an array of records in this file. Registration therefore uses -> for the first and a dot for
// the second.
struct ModuleRow
{
    const char* name;                  // null: the module's classes keep "Core"
    TypeRecord* const* classes;
    size_t classCount;
    TypeRecord* unregistered;
    size_t unregisteredCount;
    CallbackArray::Callback initialize;
    CallbackArray::Callback secondHook;
    CallbackArray::Callback cleanup;
};

TypeRecord* const kAnimationClasses[] = {&ClassType::Animation, &ClassType::AnimationClip, &ClassType::RuntimeAnimatorController,
    &ClassType::AnimatorController, &ClassType::Animator, &ClassType::Avatar, &ClassType::Motion};
TypeRecord* const kAudioClasses[] = {&ClassType::AudioManager, &ClassType::AudioListener, &ClassType::AudioSource, &ClassType::AudioClip,
    &ClassType::AudioBehaviour, &ClassType::SampleClip};
TypeRecord* const kCloudWebServicesClasses[] = {&ClassType::CloudWebServicesManager};
TypeRecord* const kParticleSystemClasses[] = {&ClassType::ParticleSystem, &ClassType::ParticleSystemRenderer};
TypeRecord* const kPhysicsClasses[] = {&ClassType::Rigidbody, &ClassType::PhysicsManager, &ClassType::Collider, &ClassType::MeshCollider,
    &ClassType::BoxCollider, &ClassType::CapsuleCollider, &ClassType::SphereCollider};
TypeRecord* const kPhysics2DClasses[] = {&ClassType::Physics2DSettings, &ClassType::Rigidbody2D, &ClassType::Collider2D};
TypeRecord* const kTextRenderingClasses[] = {&ClassType::Font, &ClassType::TextMesh};
TypeRecord* const kUIClasses[] = {&ClassType::CanvasRenderer, &ClassType::CanvasGroup, &ClassType::Canvas};
TypeRecord* const kOndrelConnectClasses[] = {&ClassType::OndrelConnectSettings};

// Expands to two initialisers, the array and its element count, which fill a neighbouring pointer
// and count in ModuleRow. The argument must be a real array, since sizeof on a pointer would give
// a wrong count.
#define ONDREL_CLASSES(list) list, sizeof(list) / sizeof(list[0])
#define ONDREL_UNREGISTERED(list) list, sizeof(list) / sizeof(list[0])

// A row's position is its identity: kHookOnlyNames refers to rows 9, 11 and 12 by number and the
// registration loop to row 13. Inserting or moving a row means updating those numbers too.
const ModuleRow kModules[kStaticallyLinkedModuleCount] = {
    {"Animation", ONDREL_CLASSES(kAnimationClasses), ONDREL_UNREGISTERED(g_UnregisteredAnimation), &NoHook, &NoHook, &NoHook},
    {"Audio", ONDREL_CLASSES(kAudioClasses), ONDREL_UNREGISTERED(g_UnregisteredAudio), &NoHook, &NoHook, &NoHook},
    {"CloudWebServices", ONDREL_CLASSES(kCloudWebServicesClasses), nullptr, 0, &NoHook, &NoHook, &NoHook},
    {"ParticleSystem", ONDREL_CLASSES(kParticleSystemClasses), nullptr, 0, &NoHook, &NoHook, &NoHook},
    {"Physics", ONDREL_CLASSES(kPhysicsClasses), ONDREL_UNREGISTERED(g_UnregisteredPhysics), &NoHook, &NoHook, &NoHook},
    {"Physics2D", ONDREL_CLASSES(kPhysics2DClasses), ONDREL_UNREGISTERED(g_UnregisteredPhysics2D), &NoHook, &NoHook, &NoHook},
    {"TextRendering", ONDREL_CLASSES(kTextRenderingClasses), ONDREL_UNREGISTERED(g_UnregisteredTextRendering), &NoHook, &NoHook, &NoHook},
    {"UI", ONDREL_CLASSES(kUIClasses), nullptr, 0, &NoHook, &NoHook, &NoHook},
    {"OndrelConnect", ONDREL_CLASSES(kOndrelConnectClasses), nullptr, 0, &NoHook, &NoHook, &NoHook},
    {nullptr, nullptr, 0, nullptr, 0, &NoHook, &NoHook, &NoHook}, // immediate-mode GUI
    {nullptr, nullptr, 0, nullptr, 0, &RegisterJsonSerializationModule, &NoHook, &CleanupJsonSerializationModule}, // JSON serialization
    {nullptr, nullptr, 0, nullptr, 0, &NoHook, &NoHook, &NoHook}, // web requests
    {nullptr, nullptr, 0, nullptr, 0, &NoHook, &NoHook, &NoHook}, // Game Center social platform (its own file's hooks)
    {nullptr, nullptr, 0, nullptr, 0, &NoHook, &NoHook, &NoHook},
    {"Wind", nullptr, 0, ONDREL_UNREGISTERED(g_UnregisteredWind), &NoHook, &NoHook, &NoHook},
    {nullptr, nullptr, 0, nullptr, 0, &NoHook, &NoHook, &NoHook},
};
#undef ONDREL_CLASSES
#undef ONDREL_UNREGISTERED

// Hooks installed by modules' own files, by row; null keeps the row's.
struct ModuleHookOverride
{
    StaticallyLinkedModuleHook initialize = nullptr;
    StaticallyLinkedModuleHook secondHook = nullptr;
    StaticallyLinkedModuleHook cleanup = nullptr;
};
// A function-local static is ready on first use, even when another file's static initialiser calls
// in before this file's own have run. The index is not checked; both callers stay below
// kStaticallyLinkedModuleCount.
ModuleHookOverride& HookOverride(size_t index)
{
    static ModuleHookOverride s_Overrides[kStaticallyLinkedModuleCount];
    return s_Overrides[index];
}

// Module 14 hands its registration result to a second step, which has nothing to do here.
void RegisterSecondStep(bool)
{
}
} // namespace

void RegisterStaticallyLinkedModules(CoreCallbackLists& lists)
{
    for (size_t m = 0; m < kStaticallyLinkedModuleCount; ++m)
    {
        const ModuleRow& row = kModules[m];
        // A null name leaves the module field of the type records untouched.
        if (row.name != nullptr)
        {
            for (size_t i = 0; i < row.classCount; ++i)
                row.classes[i]->module = row.name;
            for (size_t i = 0; i < row.unregisteredCount; ++i)
                row.unregistered[i].module = row.name;
        }
        const ModuleHookOverride& hooks = HookOverride(m);
        // Each hook falls back on its own, so a module may override only its start-up and keep the
        // row's other two.
        bool registered = lists.moduleLists[0].Register(hooks.initialize != nullptr ? hooks.initialize : row.initialize);
        // Register stands left of && so that it runs even after an earlier failure; with the
        // operands swapped, one false result would skip the remaining hooks of the row.
        registered = lists.moduleLists[1].Register(hooks.secondHook != nullptr ? hooks.secondHook : row.secondHook) && registered;
        registered = lists.moduleLists[2].Register(hooks.cleanup != nullptr ? hooks.cleanup : row.cleanup) && registered;
        // m counts from 0, so 13 is the fourteenth row. Only this row's combined result is passed
        // on.
        if (m == 13)
            RegisterSecondStep(registered);
    }
}

void RegisterStaticallyLinkedModules()
{
    RegisterStaticallyLinkedModules(EngineCallbackLists::GetCore());
}

bool SetStaticallyLinkedModuleHooks(const char* name, StaticallyLinkedModuleHook initialize, StaticallyLinkedModuleHook secondHook,
    StaticallyLinkedModuleHook cleanup)
{
    // Rows whose classes keep "Core" are found by the name their hooks go by.
    static const struct
    {
        // These names serve the hook search only: "WebRequest" finds row 11 although
        // kModules[11].name is null, and no class is stamped with it.
        size_t row;
        const char* name;
    } kHookOnlyNames[] = {{9, "IMGUI"}, {11, "WebRequest"}, {12, "GameCenter"}};
    for (size_t m = 0; m < kStaticallyLinkedModuleCount; ++m)
    {
        const char* rowName = kModules[m].name;
        for (const auto& hookOnly : kHookOnlyNames)
            if (hookOnly.row == m)
                rowName = hookOnly.name;
        // strcmp needs two non-null strings. A null name therefore matches no row and ends in
        // false, and rows 10, 13 and 15, which have no name in either table, cannot be overridden.
        if (rowName != nullptr && name != nullptr && std::strcmp(rowName, name) == 0)
        {
            // Replaces all three hooks at once: a null argument drops an earlier override and
            // brings the row's own hook back.
            HookOverride(m) = ModuleHookOverride{initialize, secondHook, cleanup};
            return true;
        }
    }
    return false;
}

const char* GetStaticallyLinkedModuleName(size_t index)
{
    // An index of 16 or more gives null, the same answer as a row without a name.
    return index < kStaticallyLinkedModuleCount ? kModules[index].name : nullptr;
}

const TypeRecord* GetStaticallyLinkedModuleUnregisteredTypes(const char* name, size_t& count)
{
    // Set before the search so that count is defined when no row matches. A listed module without
    // such records, such as "UI", also yields null and 0.
    count = 0;
    for (size_t m = 0; m < kStaticallyLinkedModuleCount; ++m)
    {
        if (kModules[m].name != nullptr && name != nullptr && std::strcmp(kModules[m].name, name) == 0)
        {
            count = kModules[m].unregisteredCount;
            return kModules[m].unregistered;
        }
    }
    return nullptr;
}
