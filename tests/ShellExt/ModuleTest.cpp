// The COM server's entry points, class objects and handler objects.
#include "LoadedModule.h"
#include "tests/support/ScriptedServices.h"

#include "platform/com/ShellExtInterfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace velk::com;
using namespace velk::shellext;
using velk::test::LoadedModule;

namespace {

// A non-null value that is never dereferenced. Out pointers start with it, so a null afterwards
// proves that the callee cleared them and did not merely leave them alone.
void* const kGarbage = reinterpret_cast<void*>(0x1234);

struct HandlerClass {
    const char* name;
    CLSID clsid;
    IID ownIid;
    IID otherIid; // the other class's own interface
};

const HandlerClass kClasses[] = {
    {"VELKCryptShellExt", CLSID_VELKCryptShellExt, IID_IVELKCryptShellExt,
     IID_IVELKDecryptShellExt},
    {"VELKDecryptShellExt", CLSID_VELKDecryptShellExt, IID_IVELKDecryptShellExt,
     IID_IVELKCryptShellExt},
};

// An outer object that records how the aggregated inner object calls it.
class OuterObject final : public IUnknown {
public:
    // Counts the question and refuses it. A rise in queries therefore shows that an inner
    // interface passed the request on and did not answer it itself.
    HRESULT QueryInterface(REFIID, void** object) override
    {
        ++queries;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }

    int queries = 0;
    // Starts at 1 for the test's own hold. Release only counts and deletes nothing, because the
    // tests keep this object on the stack.
    ULONG refs = 1;
};

} // namespace

class ShellExtModuleTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the null function
    // pointers of a failed load are never called.
    void SetUp() override { ASSERT_TRUE(m_module.loaded()); }

    // The returned pointer carries a reference that the caller must release. It is null if the
    // request failed, as EXPECT does not stop the test.
    IClassFactory* factoryOf(const CLSID& clsid)
    {
        void* object = nullptr;
        EXPECT_EQ(m_module.DllGetClassObject(clsid, IID_IClassFactory, &object), S_OK);
        return static_cast<IClassFactory*>(object);
    }

    LoadedModule m_module{VELK_MENU_MODULE};
};

TEST_F(ShellExtModuleTest, GetClassObjectServesOnlyItsTwoClasses)
{
    void* object = kGarbage;
    // An interface id serves as a class id that the module does not know. Both are GUIDs, so the
    // call compiles and only the lookup can refuse it.
    EXPECT_EQ(m_module.DllGetClassObject(IID_IContextMenu, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(m_module.DllGetClassObject(CLSID_VELKCryptShellExt, IID_IClassFactory, nullptr),
              E_POINTER);

    for (const HandlerClass& c : kClasses) {
        SCOPED_TRACE(c.name);
        IClassFactory* first = factoryOf(c.clsid);
        IClassFactory* second = factoryOf(c.clsid);
        ASSERT_NE(first, nullptr);
        // Both requests yield the same class object, yet each adds a reference. That is why the
        // loop ends with three releases, one for each successful request; the refused one adds
        // none.
        EXPECT_EQ(first, second);
        void* unknown = nullptr;
        EXPECT_EQ(m_module.DllGetClassObject(c.clsid, IID_IUnknown, &unknown), S_OK);
        EXPECT_EQ(unknown, static_cast<IUnknown*>(first));
        object = kGarbage;
        EXPECT_EQ(m_module.DllGetClassObject(c.clsid, IID_IDispatch, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        static_cast<IUnknown*>(unknown)->Release();
        second->Release();
        first->Release();
    }
    IClassFactory* crypt = factoryOf(CLSID_VELKCryptShellExt);
    IClassFactory* decrypt = factoryOf(CLSID_VELKDecryptShellExt);
    EXPECT_NE(crypt, decrypt);
    crypt->Release();
    decrypt->Release();
}

TEST_F(ShellExtModuleTest, HandlerAnswersItsInterfaceTableOnly)
{
    for (const HandlerClass& c : kClasses) {
        SCOPED_TRACE(c.name);
        IClassFactory* factory = factoryOf(c.clsid);
        void* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, &object), S_OK);
        auto* init = static_cast<IShellExtInit*>(object);

        struct Query {
            const char* name;
            IID iid;
            HRESULT expected;
        };
        const Query queries[] = {
            {"IShellExtInit", IID_IShellExtInit, S_OK},
            {"IContextMenu", IID_IContextMenu, S_OK},
            {"own interface", c.ownIid, S_OK},
            {"IUnknown", IID_IUnknown, S_OK},
            {"IDispatch", IID_IDispatch, E_NOINTERFACE},
            {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
            {"the other class's interface", c.otherIid, E_NOINTERFACE},
            {"IDataObject", IID_IDataObject, E_NOINTERFACE},
        };
        for (const Query& q : queries) {
            SCOPED_TRACE(q.name);
            void* answer = kGarbage;
            EXPECT_EQ(init->QueryInterface(q.iid, &answer), q.expected);
            // The pointer must be null exactly when the query fails. A failure that left kGarbage
            // behind would be caught here, before the cast below could use it.
            EXPECT_EQ(answer == nullptr, FAILED(q.expected));
            if (answer)
                static_cast<IUnknown*>(answer)->Release();
        }
        EXPECT_EQ(init->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

        // IUnknown identity: the IShellExtInit pointer, from whichever interface asked.
        void* menu = nullptr;
        void* unknownFromMenu = nullptr;
        ASSERT_EQ(init->QueryInterface(IID_IContextMenu, &menu), S_OK);
        ASSERT_EQ(static_cast<IContextMenu*>(menu)->QueryInterface(IID_IUnknown,
                                                                   &unknownFromMenu),
                  S_OK);
        EXPECT_EQ(unknownFromMenu, static_cast<void*>(init));
        // The two interfaces of one object have different addresses, so the equality above is no
        // accident of layout: the request for IUnknown is led back to the IShellExtInit pointer
        // even when it comes through the menu interface.
        EXPECT_NE(menu, static_cast<void*>(init));
        static_cast<IUnknown*>(unknownFromMenu)->Release();
        static_cast<IContextMenu*>(menu)->Release();

        // The own interface's IDispatch-shaped slots after IUnknown's.
        void* own = nullptr;
        ASSERT_EQ(init->QueryInterface(c.ownIid, &own), S_OK);
        UINT count = 0;
        EXPECT_EQ(static_cast<IDispatch*>(own)->GetTypeInfoCount(&count), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(static_cast<IDispatch*>(own)->Invoke(0, GUID_NULL, 0, 0, nullptr, nullptr,
                                                       nullptr, nullptr),
                  DISP_E_MEMBERNOTFOUND);
        static_cast<IDispatch*>(own)->Release();

        // Zero is reached only if each successful query above was paired with a release. The
        // module may then unload although the factory is still held, so a class object does not
        // count as a live object.
        EXPECT_EQ(init->Release(), 0u);
        EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
        factory->Release();
    }
}

TEST_F(ShellExtModuleTest, CreateInstanceChecksAndCleansUp)
{
    IClassFactory* factory = factoryOf(CLSID_VELKCryptShellExt);
    OuterObject outer;
    void* object = kGarbage;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, nullptr), E_POINTER);
    // With an outer object the first interface asked for must be IUnknown, since the outer needs
    // the inner object's own, non-delegating one. IContextMenu is therefore refused here, and the
    // same class is not at fault without an outer.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IContextMenu, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // A refused interface destroys the new object at once, with its module lock.
    object = kGarbage;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
    factory->Release();
}

TEST_F(ShellExtModuleTest, AggregatedHandlerDelegatesToItsOuterObject)
{
    IClassFactory* factory = factoryOf(CLSID_VELKDecryptShellExt);
    OuterObject outer;
    void* object = nullptr;
    // The reference obtained here belongs to the inner object and leaves outer.refs at 1. This
    // pointer is the only one that can end the inner object's life.
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), S_OK);
    auto* inner = static_cast<IUnknown*>(object);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE);

    // The inner IUnknown counts itself; the interfaces it hands out count the outer.
    void* menu = nullptr;
    // The inner IUnknown answers the query itself, so outer.queries stays 0, but the new reference
    // is charged to the outer object: refs goes from 1 to 2. A query through the menu pointer goes
    // to the outer one and is refused, and its release brings refs back to 1.
    ASSERT_EQ(inner->QueryInterface(IID_IContextMenu, &menu), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    void* ignored = nullptr;
    static_cast<IContextMenu*>(menu)->QueryInterface(IID_IShellExtInit, &ignored);
    EXPECT_EQ(outer.queries, 1);
    static_cast<IContextMenu*>(menu)->Release();
    EXPECT_EQ(outer.refs, 1u);

    // The menu pointer has to be released before this, because the call destroys the object behind
    // it.
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
    factory->Release();
}

TEST_F(ShellExtModuleTest, CanUnloadNowFollowsObjectsAndServerLocks)
{
    IClassFactory* factory = factoryOf(CLSID_VELKCryptShellExt);
    // A cached class object alone does not keep the module.
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);

    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, &object), S_OK);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE);
    static_cast<IContextMenu*>(object)->Release();
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);

    // An unlock without a lock is refused and cannot free the module under a live object.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, &object), S_OK);
    // If an unbalanced unlock lowered a count shared with the live objects, 1 would become 0 and
    // the module would report that it can unload while the object is in use.
    EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE);
    static_cast<IContextMenu*>(object)->Release();
    // The same refusal without any object: a count that went below zero would spoil the balance of
    // later locks.
    EXPECT_EQ(factory->LockServer(FALSE), E_UNEXPECTED);
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_OK);
    factory->Release();
}

// A fresh copy of the module, asked from many threads at once, makes one class object.
TEST_F(ShellExtModuleTest, ClassObjectIsCreatedOnceAcrossThreads)
{
    const std::string copy = velk::test::copyModuleTo(velk::test::makeTempFolder("threads"));
    LoadedModule fresh(copy);
    ASSERT_TRUE(fresh.loaded());
    // Each thread writes to its own slot, and the vector is sized beforehand and never grows, so
    // the threads need no lock among themselves.
    std::vector<void*> objects(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < objects.size(); ++i)
        threads.emplace_back([&, i] {
            // No check is made inside the thread. A failed call leaves its slot null, and the loop
            // after the join reports it.
            fresh.DllGetClassObject(CLSID_VELKCryptShellExt, IID_IClassFactory, &objects[i]);
        });
    for (std::thread& t : threads)
        t.join();
    // The pointers must be equal, but each of the eight requests took its own reference, so each
    // is released once. This has to happen before fresh is destroyed and closes the module.
    for (void* object : objects) {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object, objects[0]);
        static_cast<IClassFactory*>(object)->Release();
    }
}
