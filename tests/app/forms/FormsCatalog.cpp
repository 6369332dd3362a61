#include "FormsCatalog.h"

#include "app/Options.h"
#include "app/about.h"
#include "keys/Keys_Manag.h"
#include "keys/NewKey_Dialog.h"
#include "keys/NewKey_Dialog_2.h"
#include "keys/okcancl1.h"

namespace velk::test {

std::vector<std::string> windowNames()
{
    return {"keys", "newkey1", "newkey2", "okcancel", "options", "about"};
}

std::unique_ptr<QDialog> makeWindow(const std::string& name, KeyRecord& pendingKey)
{
    if (name == "keys")
        return std::make_unique<TKManag_Form>();
    if (name == "newkey1")
        return std::make_unique<TNewKeyDialog>(pendingKey);
    if (name == "newkey2")
        return std::make_unique<TNewKeyDlg2>(pendingKey);
    if (name == "okcancel")
        return std::make_unique<TOKBottomDlg>();
    if (name == "options")
        return std::make_unique<TOptions_Form>();
    if (name == "about")
        return std::make_unique<TAboutBox>();
    return nullptr;
}

} // namespace velk::test
