// RuntimeInitializeOnLoadManager: the project-wide manager in slot 18 that runs stored lists of
// static script methods when the player's first scene loads, one group before the scene's
// objects are awakened and one after the load has finished. The stored order lists alone say
// what runs and in which order. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/String.h"

class LoadIntegrationQueues;

enum LoadScenePhase : int
{
    kBeforeSceneLoad = 0,
    kAfterSceneLoad = 1,
};

class RuntimeInitializeOnLoadManager final : public GlobalGameManager
{
public:
    using OrderList = std::vector<int32_t>;

    // The class that declares one or more of the methods.
    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0; // kept through every transfer; running consults none of these three
        int32_t m_MethodIndex = 0;
        bool m_IsOndrelClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0; // kept, not consulted

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    explicit RuntimeInitializeOnLoadManager(MemLabelId label);
    ~RuntimeInitializeOnLoadManager() override;

    const TypeRecord* GetType() const override;
    void AfterLoad(int mode) override {}

    // Runs a phase: the engine-class list first, then the script list, each from a copy.
    void ExecuteInitializeOnLoad(LoadScenePhase phase);
    // Runs the methods of one order list in its order. A class or method that is not found is
    // passed over silently; an index outside its list is reported once and skipped; a method
    // that takes parameters is skipped with one warning; an exception is logged and the rest run.
    void ExecuteMethods(const OrderList& order, const char* listName = "the order list");

    // The before-awake callback: runs the before phase for load modes 2 and 4, ignoring the scene
    // and the loaded objects. Nothing runs while no manager is loaded.
    static void BeforeSceneLoadCallback(int sceneHandle, LoadIntegrationQueues& loadedObjects, int loadingMode);
    // The scene loader's call at the end of a load: the after phase for load modes 2 and 4.
    static void AfterSceneLoadCallback(int loadingMode);
    // Class callbacks: add and remove the before-awake callback.
    static void InitializeClass();
    static void CleanupClass();

    static Object* Produce(MemLabelId label, ObjectCreationMode mode);

    ONDREL_DECLARE_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

    std::vector<core::string> m_AssemblyNames;
    std::vector<core::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    OrderList m_BeforeOndrelMethodExecutionOrders;
    OrderList m_AfterOndrelMethodExecutionOrders;
    OrderList m_BeforeMethodExecutionOrders;
    OrderList m_AfterMethodExecutionOrders;

private:
    void ExecuteMethod(int32_t methodIndex, const char* listName);
};

// The manager in slot 18, or null before the project managers are loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

inline bool RunsInitializeOnLoadMethods(int loadingMode)
{
    return loadingMode == 2 || loadingMode == 4;
}
