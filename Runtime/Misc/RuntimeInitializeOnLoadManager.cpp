/*
 * Runs stored lists of static, parameterless script methods around a scene load. The lists hold
 * indices, which are followed through method, class, assembly and namespace tables to a managed
 * method that is then invoked. The scene callbacks filter by load mode, fetch the manager and
 * start a phase, and the phase runs its engine list before its script list. The tables and lists
 * are filled by Transfer, so a phase does something useful only after the manager has been read. A
 * bad index, a missing class or an exception ends one entry and leaves the rest to run.
 */
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"

#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Serialize/FieldTransfer.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Runs during static initialisation, so the factory, the object size and the class callbacks are
// attached before any manager is produced. InitializeClass and CleanupClass are passed as a pair
// because the second undoes the registration made by the first.
const bool kRuntimeInitializeOnLoadManagerAttached = AttachClassImplementation(ClassType::RuntimeInitializeOnLoadManager,
    ClassImplementation{&RuntimeInitializeOnLoadManager::Produce, static_cast<int32_t>(sizeof(RuntimeInitializeOnLoadManager)),
        &RuntimeInitializeOnLoadManager::InitializeClass, nullptr, &RuntimeInitializeOnLoadManager::CleanupClass});

// The getter at the end looks in this slot, so the number has to match the place where the manager
// is stored.
constexpr int kRuntimeInitializeOnLoadManagerIndex = 18;

template<class TVector>
bool InitializeOnLoadIndexIsValid(const TVector& vector, int32_t index, const char* listName)
{
    // The sign is tested before the cast to an unsigned type. In a list of three entries, 0 to 2
    // pass, while 3 and -1 are reported and refused; an empty list refuses every index.
    if (index >= 0 && static_cast<size_t>(index) < vector.size())
        return true;
    ReportLogMessageOnce(Format("RuntimeInitializeOnLoadManager: index %d out of range in %s", index, listName), kLogModeError, 0);
    return false;
}

// The method of that name on the class or its parents, whatever its parameter count.
MirrakMethod* FindInitializeOnLoadMethod(MirrakClass* klass, const char* name)
{
    // The search starts at the class itself, so its own method is found before one of the same
    // name on a parent. The walk ends when there is no further parent.
    for (MirrakClass* current = klass; current != nullptr; current = mirrak_class_get_parent(current))
    {
        if (MirrakMethod* method = mirrak_class_get_method_from_name(current, name, -1))
            return method;
    }
    return nullptr;
}

MirrakClass* FindInitializeOnLoadClass(const core::string& assembly, const core::string& nameSpace, const core::string& className)
{
    // Each step needs the result of the one before, so a missing domain, assembly or image falls
    // through to null, which the caller treats as nothing to run.
    MirrakDomain* domain = mirrak_domain_get();
    const MirrakAssembly* opened = domain != nullptr ? mirrak_domain_assembly_open(domain, assembly.c_str()) : nullptr;
    const MirrakImage* image = opened != nullptr ? mirrak_assembly_get_image(opened) : nullptr;
    return image != nullptr ? mirrak_class_from_name(image, nameSpace.c_str(), className.c_str()) : nullptr;
}
} // namespace

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    // The order of the fields and the places of the alignment calls are the stored layout. Moving,
    // adding or dropping one makes existing data read wrongly from that point on, and this holds
    // for the fields that running never consults too.
    TransferField(transfer, m_AssemblyNameIndex, "m_AssemblyNameIndex");
    TransferField(transfer, m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    TransferField(transfer, m_ClassName, "m_ClassName");
    transfer.Align();
    TransferField(transfer, m_NumOfMethods, "m_NumOfMethods");
    TransferField(transfer, m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    TransferField(transfer, m_IsOndrelClass, "m_IsOndrelClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    TransferField(transfer, m_ClassIndex, "m_ClassIndex");
    TransferField(transfer, m_MethodName, "m_MethodName");
    transfer.Align();
    TransferField(transfer, m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label) : GlobalGameManager(label)
{
}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager()
{
}

Object* RuntimeInitializeOnLoadManager::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(RuntimeInitializeOnLoadManager, label)(label);
}

const TypeRecord* RuntimeInitializeOnLoadManager::GetType() const
{
    return &ClassType::RuntimeInitializeOnLoadManager;
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(LoadScenePhase phase)
{
    // Copies, so that nothing a method does to the manager changes the run.
    if (phase == kBeforeSceneLoad)
    {
        // The script list is copied only once the engine list has finished, so each copy shields
        // the list being walked.
        const OrderList engine(m_BeforeOndrelMethodExecutionOrders);
        ExecuteMethods(engine, "m_BeforeOndrelMethodExecutionOrders");
        const OrderList scripts(m_BeforeMethodExecutionOrders);
        ExecuteMethods(scripts, "m_BeforeMethodExecutionOrders");
    }
    else
    {
        const OrderList engine(m_AfterOndrelMethodExecutionOrders);
        ExecuteMethods(engine, "m_AfterOndrelMethodExecutionOrders");
        const OrderList scripts(m_AfterMethodExecutionOrders);
        ExecuteMethods(scripts, "m_AfterMethodExecutionOrders");
    }
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const OrderList& order, const char* listName)
{
    const size_t count = order.size();
    for (size_t i = 0; i < count; ++i)
        ExecuteMethod(order[i], listName);
}

void RuntimeInitializeOnLoadManager::ExecuteMethod(int32_t methodIndex, const char* listName)
{
    // Stored indices are checked: data that names entries it does not hold is skipped.
    if (!InitializeOnLoadIndexIsValid(m_ClassMethodInfos, methodIndex, listName))
        return;
    // An order entry of 2 selects m_ClassMethodInfos[2]; if its class index is 0, m_ClassInfos[0]
    // supplies the class name and the indices of the assembly and namespace names. These
    // references point into the manager's vectors, so they are used only before the script method
    // is invoked.
    const ClassMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!InitializeOnLoadIndexIsValid(m_ClassInfos, method.m_ClassIndex, "m_ClassInfos"))
        return;
    const ClassInfo& info = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
    // A bad assembly index short-circuits the test, so the entry gives one report and the
    // namespace index is not examined.
    if (!InitializeOnLoadIndexIsValid(m_AssemblyNames, info.m_AssemblyNameIndex, "m_AssemblyNames") ||
        !InitializeOnLoadIndexIsValid(m_NamespaceNames, info.m_NamespaceIndex, "m_NamespaceNames"))
        return;

    MirrakClass* klass = FindInitializeOnLoadClass(m_AssemblyNames[static_cast<size_t>(info.m_AssemblyNameIndex)],
        m_NamespaceNames[static_cast<size_t>(info.m_NamespaceIndex)], info.m_ClassName);
    if (klass == nullptr)
        return;
    MirrakMethod* target = FindInitializeOnLoadMethod(klass, method.m_MethodName.c_str());
    if (target == nullptr)
        return;
    // The call passes no arguments; a method that needs some cannot be run.
    if (mirrak_method_get_param_count(target) != 0)
    {
        ReportLogMessageOnce(Format("RuntimeInitializeOnLoadManager: the method %s.%s takes parameters and is not called",
                                 info.m_ClassName.c_str(), method.m_MethodName.c_str()),
            kLogModeWarning, 0);
        return;
    }
    // C++ has no zero-length arrays, so a single null element provides a valid pointer for a call
    // that reads no arguments.
    void* noArguments[1] = {nullptr};
    MirrakException* exception = nullptr;
    // The null instance is why the listed methods have to be static. A managed exception comes
    // back through the last argument rather than unwinding the loop in ExecuteMethods, which lets
    // the following entries run.
    mirrak_runtime_invoke(target, nullptr, noArguments, &exception);
    if (exception != nullptr)
        ErrorString(core::string(mr::ExceptionToText(exception).c_str()));
}

void RuntimeInitializeOnLoadManager::BeforeSceneLoadCallback(int, LoadIntegrationQueues&, int loadingMode)
{
    if (!RunsInitializeOnLoadMethods(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(kBeforeSceneLoad);
}

void RuntimeInitializeOnLoadManager::AfterSceneLoadCallback(int loadingMode)
{
    if (!RunsInitializeOnLoadMethods(loadingMode))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteInitializeOnLoad(kAfterSceneLoad);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // Once only: a second entry would run the before phase twice.
    auto& beforeAwake = EngineCallbackLists::Get().beforeAwake;
    if (!beforeAwake.IsRegistered(&BeforeSceneLoadCallback))
        beforeAwake.Register(&BeforeSceneLoadCallback);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    EngineCallbackLists::Get().beforeAwake.Unregister(&BeforeSceneLoadCallback);
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // The base class's data comes first in the stored layout, ahead of the version and the tables.
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(1);
    TransferAlignedArray(transfer, m_AssemblyNames, "m_AssemblyNames");
    TransferAlignedArray(transfer, m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    TransferAlignedArray(transfer, m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    TransferAlignedArray(transfer, m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    // The four order lists have the same type, so swapping two of these lines would still compile
    // but would run methods in the wrong phase or group.
    TransferAlignedArray(transfer, m_BeforeOndrelMethodExecutionOrders, "m_BeforeOndrelMethodExecutionOrders");
    TransferAlignedArray(transfer, m_AfterOndrelMethodExecutionOrders, "m_AfterOndrelMethodExecutionOrders");
    TransferAlignedArray(transfer, m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    TransferAlignedArray(transfer, m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    transfer.Align();
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return GetGameManagerIfExistsAs<RuntimeInitializeOnLoadManager>(kRuntimeInitializeOnLoadManagerIndex, ClassType::RuntimeInitializeOnLoadManager);
}
