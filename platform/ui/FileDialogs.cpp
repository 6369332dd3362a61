#include "FileDialogs.h"

namespace velk {
namespace {

class CancellingDialogs final : public FileDialogService {
public:
    std::vector<std::string> openFiles(QWidget*, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> saveFile(QWidget*, const std::string&, const std::string&) override
    {
        return {};
    }
};

CancellingDialogs g_cancel;
FileDialogService* g_dialogs = &g_cancel;

} // namespace

void setFileDialogService(FileDialogService* service) { g_dialogs = service ? service : &g_cancel; }
FileDialogService& fileDialogService() { return *g_dialogs; }

} // namespace velk
