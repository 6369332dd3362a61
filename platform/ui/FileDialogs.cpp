/*
 * Provides a shared dialog service that shows nothing and answers at once as if cancelled: an
 * empty list for opening, an empty optional for saving.
 */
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

} // namespace

FileDialogService& cancellingFileDialogs()
{
    static CancellingDialogs dialogs;
    return dialogs;
}

} // namespace velk
