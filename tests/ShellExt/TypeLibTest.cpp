// LoadTypeLib on the library embedded in VelkMenu.so, and on damaged copies of it.
#include "LoadedModule.h"
#include "tests/support/ScriptedServices.h"

#include "platform/com/ElfResource.h"
#include "platform/com/TypeLib.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

using namespace velk::com;
using namespace velk::shellext;

namespace {

// Reads the whole module into memory, lets findElfSection give the offset and length of the type
// library section, and cuts those bytes out. A module without that section gives an empty string,
// so a test that only loops over the bytes would then run no iteration at all.
std::string embeddedLibrary()
{
    const std::string module = velk::test::readFile(VELK_MENU_MODULE);
    std::size_t offset = 0, length = 0;
    if (!findElfSection(reinterpret_cast<const unsigned char*>(module.data()), module.size(),
                        VELK_TYPELIB_RESOURCE_SECTION, &offset, &length))
        return {};
    return module.substr(offset, length);
}

// Reads everything registration and the handlers could ask of a library, so that a
// damaged one that still loads is walked through all of it.
void readEverything(ITypeLib* library)
{
    // Attributes are borrowed from the library and handed back through the matching Release call,
    // which is made only when the getter succeeded and attr was really filled.
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(library->GetLibAttr(&attr)))
        library->ReleaseTLibAttr(attr);
    // The texts are overwritten by each call and never compared. What counts is that names and
    // offsets inside a damaged library can be followed without a crash.
    std::string name, doc, file;
    library->GetDocumentation(-1, &name, &doc, nullptr, &file);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info)))
            continue;
        info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, &file);
        TYPEATTR* type = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&type))) {
            // cImplTypes comes from the file itself, so damage that the loader lets through
            // decides how often this loop runs.
            for (UINT j = 0; j < type->cImplTypes; ++j) {
                HREFTYPE ref = 0;
                ITypeInfo* base = nullptr;
                // ref is meaningful only once the first call has succeeded, so the order of the
                // two conditions matters. The base type comes with a reference of its own, which
                // is dropped at once.
                if (SUCCEEDED(info->GetRefTypeOfImplType(j, &ref))
                    && SUCCEEDED(info->GetRefTypeInfo(ref, &base)))
                    base->Release();
            }
            info->ReleaseTypeAttr(type);
        }
        info->Release();
    }
}

} // namespace

// Calls that deliver a pointer or text used further down are mostly checked with ASSERT, which
// ends the test before a null is followed. Plain values use EXPECT, so one run reports all that
// differ.
TEST(ShellExtTypeLib, EmbeddedLibraryDescribesTheTwoClasses)
{
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLib(VELK_MENU_MODULE, &library), S_OK);

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == LIBID_VELK_CMenu);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x0409u);
    EXPECT_EQ(attr->syskind, SYS_WIN32);
    library->ReleaseTLibAttr(attr);
    std::string name, doc, helpFile;
    ASSERT_EQ(library->GetDocumentation(-1, &name, &doc, nullptr, &helpFile), S_OK);
    EXPECT_EQ(name, "VELK_CMenu");
    EXPECT_EQ(doc, "VELK Library");
    EXPECT_EQ(helpFile, "");

    struct Expected {
        const char* name;
        GUID guid;
        TYPEKIND kind;
        WORD flags;
        const char* doc;
        int implemented; // index of the [default] interface of a coclass, else -1
    };
    // The position in this table is the type's index in the library. The two interfaces sit at 0
    // and 2, each followed by the coclass that implements it, at 1 and 3.
    const Expected types[] = {
        {"IVELKCryptShellExt", IID_IVELKCryptShellExt, TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION,
         "Interface for VELKCryptShellExt Object", -1},
        {"VELKCryptShellExt", CLSID_VELKCryptShellExt, TKIND_COCLASS, TYPEFLAG_FCANCREATE,
         "VELKCryptShellExt", 0},
        {"IVELKDecryptShellExt", IID_IVELKDecryptShellExt, TKIND_INTERFACE,
         TYPEFLAG_FOLEAUTOMATION, "Interface for VELKDecryptShellExt Object", -1},
        {"VELKDecryptShellExt", CLSID_VELKDecryptShellExt, TKIND_COCLASS, TYPEFLAG_FCANCREATE,
         "VELKDecryptShellExt", 2},
    };
    ASSERT_EQ(library->GetTypeInfoCount(), 4u);
    for (UINT i = 0; i < 4; ++i) {
        const Expected& e = types[i];
        SCOPED_TRACE(e.name);
        ITypeInfo* info = nullptr;
        // Types are fetched by GUID and not by index, so that the index reported further down is
        // an independent check of their order.
        ASSERT_EQ(library->GetTypeInfoOfGuid(e.guid, &info), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, e.kind);
        EXPECT_EQ(type->wTypeFlags, e.flags);
        EXPECT_EQ(type->wMajorVerNum, 1);
        EXPECT_EQ(type->wMinorVerNum, 0);
        info->ReleaseTypeAttr(type);
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(doc, e.doc);
        // 99 lies outside the valid range 0 to 3, so a call that succeeds without writing the
        // index still fails the comparison.
        UINT index = 99;
        ITypeLib* container = nullptr;
        ASSERT_EQ(info->GetContainingTypeLib(&container, &index), S_OK);
        EXPECT_EQ(index, i); // the order of the table
        container->Release();
        // Only coclasses have an interface to follow. For i = 3, VELKDecryptShellExt, implemented
        // type 0 gives a reference that has to resolve to the type at index 2,
        // IVELKDecryptShellExt.
        if (e.implemented >= 0) {
            HREFTYPE ref = 0;
            int flags = 0;
            ITypeInfo* implemented = nullptr;
            ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
            EXPECT_EQ(info->GetImplTypeFlags(0, &flags), S_OK);
            EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
            ASSERT_EQ(info->GetRefTypeInfo(ref, &implemented), S_OK);
            UINT implementedIndex = 99;
            // With null for the library only the index is asked for, so there is no container
            // reference to release here.
            implemented->GetContainingTypeLib(nullptr, &implementedIndex);
            EXPECT_EQ(implementedIndex, static_cast<UINT>(e.implemented));
            implemented->Release();
        }
        info->Release();
    }
    // The library does not describe the shell's own IContextMenu, so an unknown GUID must give the
    // not-found error and not some neighbouring type.
    ITypeInfo* missing = nullptr;
    EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IContextMenu, &missing), TYPE_E_ELEMENTNOTFOUND);
    library->Release();
}

TEST(ShellExtTypeLib, LoadsTheSameLibraryFromATlbFile)
{
    // The file name is appended without a slash, which relies on makeTempFolder returning a path
    // that ends in one.
    const std::string tlb = velk::test::makeTempFolder("tlb") + "VELK_CMenu.tlb";
    velk::test::writeFile(tlb, embeddedLibrary());
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadTypeLib(tlb, &library), S_OK);
    EXPECT_EQ(library->GetTypeInfoCount(), 4u);
    library->Release();
    // library still holds the pointer released above, so the null check after this call proves
    // that a failed load clears the output.
    EXPECT_EQ(LoadTypeLib(tlb + ".missing", &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
}

// A registered path may name anything: what is no regular file is refused at once,
// a FIFO without a writer included.
TEST(ShellExtTypeLib, PathsThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    const std::string folder = velk::test::makeTempFolder("special");
    const std::string fifo = folder + "library.tlb";
    // Opening a FIFO for reading normally blocks until a writer appears. A loader that opened it
    // that way would hang this test, not fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
        ITypeLib* library = nullptr;
        EXPECT_EQ(LoadTypeLib(path, &library), TYPE_E_INVDATAREAD) << path;
        EXPECT_EQ(library, nullptr);
    }
}

// Every truncation of the library, and of the module inside its library, is refused.
TEST(ShellExtTypeLib, TruncatedCopiesAreRefused)
{
    const std::string bytes = embeddedLibrary();
    // Without this check an empty library would skip the loop below and the test would pass having
    // tried nothing.
    ASSERT_FALSE(bytes.empty());
    const std::string path = velk::test::makeTempFolder("cut") + "cut.tlb";
    // Runs over each proper prefix, from the empty file to one byte short of the whole. The full
    // length is left out because that copy is valid.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        velk::test::writeFile(path, bytes.substr(0, length));
        ITypeLib* library = nullptr;
        EXPECT_TRUE(FAILED(LoadTypeLib(path, &library))) << "length " << length;
        EXPECT_EQ(library, nullptr);
    }
    const std::string module = velk::test::readFile(VELK_MENU_MODULE);
    // The first 64 bytes of the library serve as a pattern to find where it starts inside the
    // module. A cut at that place plus 100 then keeps only the library's first 100 bytes, and the
    // last cut drops a single byte from the module's end.
    const std::size_t at = module.find(bytes.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    for (std::size_t length : {std::size_t{0}, std::size_t{63}, at + 100, module.size() - 1}) {
        velk::test::writeFile(path, module.substr(0, length));
        ITypeLib* library = nullptr;
        EXPECT_TRUE(FAILED(LoadTypeLib(path, &library))) << "module length " << length;
    }
}

// Damage at every byte: loading either fails or gives a library that can be read
// through without a fault. Named damage gets its own error.
TEST(ShellExtTypeLib, CorruptedCopiesFailOrReadSafely)
{
    const std::string bytes = embeddedLibrary();
    const std::string path = velk::test::makeTempFolder("bad") + "bad.tlb";
    // The fixed seed makes every run damage the library in the same way, so a failure can be
    // repeated.
    std::mt19937 random(7);
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (char value : {'\xff', '\x7f', static_cast<char>(random())}) {
            std::string damaged = bytes;
            damaged[at] = value;
            velk::test::writeFile(path, damaged);
            ITypeLib* library = nullptr;
            // Both outcomes are accepted, since a changed byte may sit in a text or equal the old
            // value. The test fails by crashing or hanging while loading or reading.
            if (SUCCEEDED(LoadTypeLib(path, &library))) {
                readEverything(library);
                library->Release();
            }
        }

    // Returns a copy with four bytes replaced, lowest byte first whatever the host's byte order:
    // 0x00020001 becomes 01 00 02 00. The explicit length 4 is needed because such a word contains
    // zero bytes, which would end a C string early.
    auto setWord = [](std::string text, std::size_t at, std::uint32_t value) {
        const char word[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                              static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
        return text.replace(at, 4, word, 4);
    };
    struct Damage {
        const char* what;
        std::string bytes;
        HRESULT expected;
    };
    // The offsets belong to the layout of this very library. If its contents change so that
    // records move, they must be worked out again, or a case damages some other field than the one
    // it names.
    const Damage cases[] = {
        {"second magic", setWord(bytes, 4, 0x00020001), TYPE_E_UNSUPFORMAT},
        {"huge type count", setWord(bytes, 0x20, 0x7FFFFFFF), TYPE_E_INVDATAREAD},
        {"type segment past the end", setWord(bytes, 0x64, 0x7FFFFFF0), TYPE_E_INVDATAREAD},
        {"library name outside its segment", setWord(bytes, 0x38, 0x7FFF), TYPE_E_INVDATAREAD},
        {"first type outside its segment", setWord(bytes, 0x54, 0x10000), TYPE_E_INVDATAREAD},
        // The first coclass claims 65535 implemented types through a reference record
        // that links to itself: refused at once, not read 65535 times per claim.
        {"reference chain looping on itself",
         setWord(setWord(bytes, 0x1b8 + 0x4c, 0xFFFF), 0x454 + 12, 0), TYPE_E_INVDATAREAD},
        {"two coclasses sharing one reference record", setWord(bytes, 0x280 + 0x54, 0),
         TYPE_E_INVDATAREAD},
        {"two types sharing one record", setWord(bytes, 0x58, 0), TYPE_E_INVDATAREAD},
    };
    for (const Damage& d : cases) {
        velk::test::writeFile(path, d.bytes);
        ITypeLib* library = nullptr;
        EXPECT_EQ(LoadTypeLib(path, &library), d.expected) << d.what;
    }
}
