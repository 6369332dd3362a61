// What reaches the host when something goes wrong inside the module: an HRESULT,
// never an exception, and a module that may still be unloaded afterwards.
#include "FailingAllocator.h"
#include "LoadedModule.h"
#include "tests/support/ScriptedServices.h"

#include "platform/com/ShellExtInterfaces.h"
#include "shellhost/SelectionDataObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velk::com;
using namespace velk::shellext;

namespace velk::test {
namespace {

// How a C host calls: REFCLSID and REFIID are pointers there, and may be null. The
// same calls through the interfaces' tables of functions.
using GetClassObjectC = HRESULT (*)(const CLSID*, const IID*, void**);
using QueryInterfaceC = HRESULT (*)(void* self, const IID*, void**);
using CreateInstanceC = HRESULT (*)(void* self, IUnknown* outer, const IID*, void**);

// Reads the function table pointer at the start of the object and takes the entry at `index`.
// IUnknown's three methods fill 0 to 2, so 0 is QueryInterface and, in a class factory, 3 is
// CreateInstance. The object itself must be passed as the first argument.
template <typename Function>
Function slot(void* object, int index)
{
    return reinterpret_cast<Function>((*static_cast<void* const* const*>(object))[index]);
}

const CLSID* const kClasses[] = {&CLSID_VELKCryptShellExt, &CLSID_VELKDecryptShellExt};

class ModuleBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_module.loaded()); }

    IClassFactory* factoryOf(const CLSID& clsid)
    {
        void* object = nullptr;
        EXPECT_EQ(m_module.DllGetClassObject(clsid, IID_IClassFactory, &object), S_OK);
        return static_cast<IClassFactory*>(object);
    }

    // The factory is released before returning, so the caller holds one reference to the new
    // object and must release it before DllCanUnloadNow can be expected to agree.
    IShellExtInit* handlerOf(const CLSID& clsid)
    {
        IClassFactory* factory = factoryOf(clsid);
        void* object = nullptr;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
        factory->Release();
        return static_cast<IShellExtInit*>(object);
    }

    LoadedModule m_module{VELK_MENU_MODULE};
    ScriptedMessageBox m_boxes;
};

TEST_F(ModuleBoundaryTest, AnAllocationFailingInsideAHandlerGivesOutOfMemory)
{
    // A path long enough that reading it needs a block of its own.
    const std::string longPath = "/" + std::string(5000, 'a');
    for (const CLSID* clsid : kClasses) {
        IShellExtInit* init = handlerOf(*clsid);
        ASSERT_NE(init, nullptr);
        // The data object is made before the guard starts, so its own copy of the path is not made
        // to fail.
        auto* data = new shellhost::SelectionDataObject({longPath});
        {
            // The path has 5001 characters, above the limit of 4096, so copying it throws while
            // smaller allocations still succeed. The guard ends with this block, and the same
            // object can then be initialised normally.
            FailingAllocations failing(4096);
            EXPECT_EQ(init->Initialize(nullptr, data, nullptr), E_OUTOFMEMORY);
        }
        EXPECT_EQ(init->Initialize(nullptr, data, nullptr), S_OK) << "the object is still sound";
        data->Release();
        // The living handler alone must keep the module loaded: S_FALSE before its last Release,
        // S_OK after it.
        EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE);
        init->Release();
        EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
    }
}

TEST_F(ModuleBoundaryTest, WhatACommandThrowsBecomesAnHResultAndTheModuleLockIsGivenBack)
{
    const std::string file = makeTempFolder("boundary") + "a.txt";
    writeFile(file, "x");
    // The last case throws an int, which a catch of std::exception would miss, so the module must
    // also catch what has no known type.
    const std::pair<std::function<void()>, HRESULT> cases[] = {
        {[] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {[] { throw std::runtime_error("broken"); }, E_UNEXPECTED},
        {[] { throw 7; }, E_UNEXPECTED},
    };
    for (const auto& [fault, expected] : cases) {
        // The wipe's first question is where the fault strikes, with the command's
        // windows made and the module locked for them.
        m_boxes.onShow = [&fault](const ShownMessage&) -> int {
            // This throws in every case; the return after it only gives the lambda its int result.
            fault();
            return IDNO;
        };
        IShellExtInit* init = handlerOf(CLSID_VELKCryptShellExt);
        ASSERT_NE(init, nullptr);
        auto* data = new shellhost::SelectionDataObject({file});
        ASSERT_EQ(init->Initialize(nullptr, data, nullptr), S_OK);
        data->Release();
        IContextMenu* menu = nullptr;
        ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
        // QueryInterface gave `menu` a reference of its own, so the object outlives this Release
        // and goes with the one on `menu` below.
        init->Release();

        CMINVOKECOMMANDINFO info;
        info.lpVerb = makeIntResource(1); // "Wipe using VELK"
        EXPECT_EQ(menu->InvokeCommand(&info), expected);
        // One box means the fault ended the command at its first question, with no further message
        // shown. The list is cleared so that the next round counts from zero again.
        EXPECT_EQ(m_boxes.shown.size(), 1u);
        m_boxes.shown.clear();
        menu->Release();
        // S_OK needs both the handler's reference and the lock taken for the command to be gone,
        // although the command was left by an exception.
        EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
    }
    // All three rounds name the same file, so it must have survived each of the interrupted wipes.
    EXPECT_TRUE(fileExists(file));
}

TEST_F(ModuleBoundaryTest, NullClassAndInterfaceReferencesGiveEPointer)
{
    // A reference parameter is passed as an address, so the same function can be called through a
    // type that takes pointers, and these can be null.
    auto getClassObject = reinterpret_cast<GetClassObjectC>(reinterpret_cast<void*>(m_module.DllGetClassObject));
    // A value other than null shows that the call itself cleared the result; it is set again
    // before the second call for the same reason.
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(getClassObject(nullptr, &IID_IClassFactory, &object), E_POINTER);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(getClassObject(&CLSID_VELKCryptShellExt, nullptr, &object), E_POINTER);
    EXPECT_EQ(object, nullptr);

    IClassFactory* factory = factoryOf(CLSID_VELKDecryptShellExt);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(slot<QueryInterfaceC>(factory, 0)(factory, nullptr, &object), E_POINTER);
    // The first null is the outer object, which is allowed; the second is the interface reference
    // under test.
    EXPECT_EQ(slot<CreateInstanceC>(factory, 3)(factory, nullptr, nullptr, &object), E_POINTER);
    EXPECT_EQ(object, nullptr);
    factory->Release();

    IShellExtInit* init = handlerOf(CLSID_VELKDecryptShellExt);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(slot<QueryInterfaceC>(init, 0)(init, nullptr, &object), E_POINTER);
    EXPECT_EQ(object, nullptr);
    init->Release();
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
}

TEST_F(ModuleBoundaryTest, AReleasePastZeroLeavesTheClassObjectIntact)
{
    IClassFactory* factory = factoryOf(CLSID_VELKCryptShellExt);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->Release(), 0u);
    // The count must stay at 0 here rather than wrap round below it.
    EXPECT_EQ(factory->Release(), 0u) << "one Release too many";

    IClassFactory* again = factoryOf(CLSID_VELKCryptShellExt);
    EXPECT_EQ(again, factory) << "the module still serves the same class object";
    // factoryOf has brought the count from 0 to 1, so AddRef gives 2. Had the extra Release been
    // counted, the result would be lower. The two Releases at the end match these two references.
    EXPECT_EQ(again->AddRef(), 2u);
    void* object = nullptr;
    ASSERT_EQ(again->CreateInstance(nullptr, IID_IContextMenu, &object), S_OK);
    static_cast<IContextMenu*>(object)->Release();
    again->Release();
    again->Release();
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
}

} // namespace
} // namespace velk::test
