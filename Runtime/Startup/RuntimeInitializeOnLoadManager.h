#pragma once
// RuntimeInitializeOnLoadManager: the static script methods marked to run once at start-up,
// before the first scene loads or right after it. The build stores them as names (assembly,
// namespace, class, method) with ready-made run orders; the manager neither sorts nor scans.
//
// In each phase the engine's own methods run before the project's, each list in stored order.
// Classes are looked up in the core library first, then in every loaded assembly in load order
// (the first class of that namespace and name wins); methods by exact name in the class and its
// bases, with any parameter count.
//
// Threads: main thread only (start-up).
// Failures: a class or method that cannot be found is skipped silently; an exception thrown by a
// method is caught at the invoke boundary and logged, and the rest still run; an entry whose
// indexes fall outside the stored lists (damaged data) is skipped with an error message.
//
// Serialized form: class version 1, root "Base" typed "RuntimeInitializeOnLoadManager", the
// fields of Transfer in order; "ClassInfo" and "ClassMethodInfo" elements.

#include "Runtime/Objects/Managers/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

struct ClassInfo
{
    int32_t m_AssemblyNameIndex = 0;
    int32_t m_NamespaceIndex = 0;
    std::string m_ClassName;
    int32_t m_NumOfMethods = 0; // stored, not used at run time
    int32_t m_MethodIndex = 0;  // stored, not used at run time
    bool m_IsOlvexClass = false; // stored, not used at run time

    static const char* GetTypeString() { return "ClassInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
        transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
        transfer.Align();
        transfer.Transfer(m_ClassName, "m_ClassName");
        transfer.Align();
        transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
        transfer.Transfer(m_MethodIndex, "m_MethodIndex");
        transfer.Align();
        transfer.Transfer(m_IsOlvexClass, "m_IsOlvexClass");
        transfer.Align();
    }
};

struct ClassMethodInfo
{
    int32_t m_ClassIndex = 0;
    std::string m_MethodName;
    int32_t m_OrderNumber = 0; // stored, not used at run time: the order lists carry the order

    static const char* GetTypeString() { return "ClassMethodInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ClassIndex, "m_ClassIndex");
        transfer.Transfer(m_MethodName, "m_MethodName");
        transfer.Align();
        transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        transfer.Align();
    }
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_RuntimeInitializeOnLoadManager;

    RuntimeInitializeOnLoadManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    OLVEX_DECLARE_SERIALIZE

    // Runs one phase: true just before the first scene loads, false right after. Running a phase
    // does not consume it.
    void ExecuteInitializeOnLoad(bool beforeSceneLoad);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeOlvexMethodExecutionOrders, "m_BeforeOlvexMethodExecutionOrders");
        transfer.Transfer(m_AfterOlvexMethodExecutionOrders, "m_AfterOlvexMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
        transfer.Align();
    }

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    // Indexes into m_ClassMethodInfos, in run order.
    std::vector<int32_t> m_BeforeOlvexMethodExecutionOrders;
    std::vector<int32_t> m_AfterOlvexMethodExecutionOrders;
    std::vector<int32_t> m_BeforeMethodExecutionOrders;
    std::vector<int32_t> m_AfterMethodExecutionOrders;

private:
    void ExecuteList(std::vector<int32_t> orders);
    void ExecuteEntry(int32_t entry);
};

// The manager in its slot of the manager table; null before the global managers load.
RuntimeInitializeOnLoadManager* RuntimeInitializeOnLoadManagerInstance();
