// ITypeLib and ITypeInfo over a library read once into memory, and LoadTypeLib.
#include "TypeLib.h"

#include "ElfResource.h"
#include "MsftFormat.h"
#include "MsftReader.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velk::com {
namespace {

// Larger files are no type library or module of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;

// Each out pointer is tested separately, so a caller can ask for just the fields it needs.
void copyDocumentation(const std::string& name, const std::string& doc, DWORD context,
                       const std::string& file, std::string* nameOut, std::string* docOut,
                       DWORD* contextOut, std::string* fileOut)
{
    if (nameOut)
        *nameOut = name;
    if (docOut)
        *docOut = doc;
    if (contextOut)
        *contextOut = context;
    if (fileOut)
        *fileOut = file;
}

// IUnknown of an object `Derived` that answers IUnknown and one interface `Iface`
// (with IID `iid`), created with one reference and freed with its last.
template <typename Derived, typename Iface, const IID& iid>
class SingleInterfaceObject : public Iface {
public:
    HRESULT QueryInterface(REFIID asked, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (asked != IID_IUnknown && asked != iid)
            return E_NOINTERFACE;
        *object = static_cast<Iface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because another thread may change m_refs right after,
        // and because the member no longer exists once the object is deleted. Only the call that
        // brings the count to 0 deletes.
        const ULONG left = --m_refs;
        // The cast makes delete use Derived's destructor. That one is private, so nobody else can
        // delete the object directly, and this is why TypeLib and TypeInfo name this base as a
        // friend.
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

private:
    // Starts at 1 for the creator, so a new object can be handed to a caller without an extra
    // AddRef.
    std::atomic<ULONG> m_refs{1};
};

// Owns the decoded library. No method changes the data after construction, so the type infos can
// read it in place instead of copying it.
class TypeLib final : public SingleInterfaceObject<TypeLib, ITypeLib, IID_ITypeLib> {
public:
    explicit TypeLib(TypeLibData data) : m_data(std::move(data)) {}

    const TypeLibData& data() const { return m_data; }


    UINT GetTypeInfoCount() override { return static_cast<UINT>(m_data.types.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override;
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override
    {
        if (!kind)
            return E_INVALIDARG;
        if (index >= m_data.types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *kind = m_data.types[index].kind;
        return S_OK;
    }
    // Searches in file order, so the first of several types with the same GUID wins. The reference
    // handed out is the one GetTypeInfo creates.
    HRESULT GetTypeInfoOfGuid(const GUID& guid, ITypeInfo** info) override
    {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        for (UINT i = 0; i < m_data.types.size(); ++i)
            if (m_data.types[i].guid == guid)
                return GetTypeInfo(i, info);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attributes) override
    {
        // Each successful call allocates a new structure, which the caller has to return through
        // ReleaseTLibAttr.
        if (!attributes)
            return E_INVALIDARG;
        *attributes = new TLIBATTR{m_data.guid, m_data.lcid, m_data.sysKind, m_data.majorVersion,
                                   m_data.minorVersion, m_data.flags};
        return S_OK;
    }
    HRESULT GetDocumentation(int index, std::string* name, std::string* doc, DWORD* context,
                             std::string* file) override
    {
        if (index == -1) {
            copyDocumentation(m_data.name, m_data.docString, m_data.helpContext,
                              m_data.helpFile, name, doc, context, file);
            return S_OK;
        }
        // The sign is tested first because a negative index would turn into a huge number in the
        // cast.
        if (index < 0 || static_cast<std::size_t>(index) >= m_data.types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const TypeInfoData& type = m_data.types[static_cast<std::size_t>(index)];
        // A type has no help file of its own, so the library's is reported together with the
        // type's own help context.
        copyDocumentation(type.name, type.docString, type.helpContext, m_data.helpFile, name,
                          doc, context, file);
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* attributes) override { delete attributes; }

private:
    friend class SingleInterfaceObject<TypeLib, ITypeLib, IID_ITypeLib>;
    ~TypeLib() = default;

    TypeLibData m_data;
};

// A light view of one type: it holds the library and an index and looks the data up on each call.
// GetTypeInfo makes a new view every time, so two pointers to the same type need not be equal.
class TypeInfo final : public SingleInterfaceObject<TypeInfo, ITypeInfo, IID_ITypeInfo> {
public:
    TypeInfo(TypeLib* library, UINT index) : m_library(library), m_index(index)
    {
        // This reference keeps the data behind type() alive even if the caller releases the
        // library before the type info. The destructor gives it back.
        m_library->AddRef();
    }


    HRESULT GetTypeAttr(TYPEATTR** attributes) override
    {
        if (!attributes)
            return E_INVALIDARG;
        // The reader takes the count of implemented types from 16 bits, so narrowing it to WORD
        // below loses nothing.
        const TypeInfoData& t = type();
        *attributes = new TYPEATTR{t.guid, m_library->data().lcid, t.kind,
                                   static_cast<WORD>(t.implTypes.size()), t.flags,
                                   t.majorVersion, t.minorVersion};
        return S_OK;
    }
    // The type at index 3 is named 3 << 2 = 12, which GetRefTypeInfo shifts back to 3. The shift
    // leaves the low bit clear, while imported types all share the value 1 and cannot be told from
    // one another.
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override
    {
        if (!ref)
            return E_INVALIDARG;
        if (index >= type().implTypes.size())
            return TYPE_E_ELEMENTNOTFOUND;
        // Local types are named by their index; imported ones by an odd number, as in
        // the file, so that GetRefTypeInfo can tell them apart.
        const int local = type().implTypes[index].localIndex;
        *ref = local >= 0 ? static_cast<HREFTYPE>(local) << 2 : msft::kImportedRefBit;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, int* flags) override
    {
        if (!flags)
            return E_INVALIDARG;
        if (index >= type().implTypes.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *flags = type().implTypes[index].flags;
        return S_OK;
    }
    HRESULT GetDocumentation(MEMBERID member, std::string* name, std::string* doc,
                             DWORD* context, std::string* file) override
    {
        if (member != MEMBERID_NIL)
            return TYPE_E_ELEMENTNOTFOUND; // the types of this system have no members
        // The index was checked when this object was created, so it is in range and the library
        // answers for the type.
        return m_library->GetDocumentation(static_cast<int>(m_index), name, doc, context, file);
    }
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override
    {
        if (!info)
            return E_INVALIDARG;
        *info = nullptr;
        if (ref & msft::kImportedRefBit)
            return TYPE_E_ELEMENTNOTFOUND;
        // An index beyond the last type is refused by GetTypeInfo, so a made-up reference cannot
        // reach outside the list.
        return m_library->GetTypeInfo(ref >> 2, info);
    }
    // The caller may ask for either result or both, and owes a Release for the library it
    // receives.
    HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override
    {
        if (library) {
            *library = m_library;
            m_library->AddRef();
        }
        if (index)
            *index = m_index;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

private:
    friend class SingleInterfaceObject<TypeInfo, ITypeInfo, IID_ITypeInfo>;
    // This may be the library's last reference, in which case the library and its data are freed
    // here.
    ~TypeInfo() { m_library->Release(); }
    const TypeInfoData& type() const { return m_library->data().types[m_index]; }

    TypeLib* m_library;
    UINT m_index;
};

// Defined down here because creating a TypeInfo needs the complete class. The caller owns the new
// object's single reference.
HRESULT TypeLib::GetTypeInfo(UINT index, ITypeInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = nullptr;
    if (index >= m_data.types.size())
        return TYPE_E_ELEMENTNOTFOUND;
    *info = new TypeInfo(this, index);
    return S_OK;
}

// Reads a whole regular file. A registered path may name anything: it is opened
// without blocking, so a FIFO or a device cannot hang the caller, and only a regular
// file is read. S_OK, TYPE_E_CANTLOADLIBRARY for a file that cannot be opened or read,
// TYPE_E_INVDATAREAD for something that is no regular file or is too large.
HRESULT readFile(const std::string& path, std::vector<unsigned char>* bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return TYPE_E_CANTLOADLIBRARY;
    struct stat info {};
    HRESULT hr = S_OK;
    // Asking about the open descriptor, not the path, means that the file checked is the file
    // read, even if the path is replaced in between.
    if (fstat(fd, &info) != 0)
        hr = TYPE_E_CANTLOADLIBRARY;
    else if (!S_ISREG(info.st_mode) || info.st_size < 0
             || static_cast<std::uint64_t>(info.st_size) > kMaxFileSize)
        hr = TYPE_E_INVDATAREAD;
    if (SUCCEEDED(hr)) {
        // The size is fixed at this point: bytes added to the file later are not read.
        bytes->resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes->size()) {
            // A read may return fewer bytes than asked for, so each round continues at done. A
            // call interrupted by a signal is simply repeated.
            const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                hr = TYPE_E_CANTLOADLIBRARY; // shrunk or failed while being read
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // Failures after the open only set hr instead of returning, so that they too pass through this
    // close.
    close(fd);
    return hr;
}

} // namespace

HRESULT LoadTypeLib(const std::string& path, ITypeLib** library)
{
    if (!library)
        return E_INVALIDARG;
    *library = nullptr;
    std::vector<unsigned char> bytes;
    if (const HRESULT read = readFile(path, &bytes); FAILED(read))
        return read;
    // Starts as the whole file, which is the right range for a bare .tlb. For a module,
    // findElfSection supplies the place of the resource section instead.
    std::size_t offset = 0;
    std::size_t length = bytes.size();
    if (!findElfSection(bytes.data(), bytes.size(), VELK_TYPELIB_RESOURCE_SECTION, &offset,
                        &length)) {
        // Not a module with a library resource: it must be a library itself.
        if (bytes.size() < 4 || bytes[0] != 'M' || bytes[1] != 'S' || bytes[2] != 'F'
            || bytes[3] != 'T')
            return TYPE_E_CANTLOADLIBRARY;
    }
    TypeLibData data;
    // Offsets in the library count from its own start, so the reader gets the section's first
    // byte, not the file's. The result holds copies of all texts, so the file's bytes can be
    // dropped on return.
    const HRESULT hr = readMsftTypeLib(bytes.data() + offset, length, &data);
    if (FAILED(hr))
        return hr;
    *library = new TypeLib(std::move(data));
    return S_OK;
}

} // namespace velk::com
