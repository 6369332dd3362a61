/*
 * Turns a short name into a newly built dialog owned by the caller. The names in windowNames and
 * the comparisons in makeWindow must be kept in step, or a loop over all windows misses a dialog
 * or gets null.
 */
#include "FormsCatalog.h"

#include "app/Options.h"
#include "app/about.h"
#include "keys/Keys_Manag.h"
#include "keys/NewKey_Dialog.h"
#include "keys/NewKey_Dialog_2.h"
#include "keys/okcancl1.h"
#include "tests/support/TestSession.h"

namespace velk::test {

std::vector<std::string> windowNames()
{
    return {"keys", "newkey1", "newkey2", "okcancel", "options", "about"};
}

std::unique_ptr<QDialog> makeWindow(const std::string& name, KeyRecord& pendingKey, Session& session)
{
    if (name == "keys")
        return std::make_unique<TKManag_Form>(session.services);
    if (name == "newkey1")
        return std::make_unique<TNewKeyDialog>(pendingKey);
    if (name == "newkey2")
        return std::make_unique<TNewKeyDlg2>(pendingKey);
    if (name == "okcancel")
        return std::make_unique<TOKBottomDlg>();
    if (name == "options")
        return std::make_unique<TOptions_Form>(session);
    if (name == "about")
        return std::make_unique<TAboutBox>(*session.services.launcher);
    return nullptr;
}

std::unique_ptr<QDialog> makeWindow(const std::string& name, KeyRecord& pendingKey)
{
    // Built on first use and kept until the program ends, so it outlives the windows made on it.
    static TestSession shared;
    return makeWindow(name, pendingKey, shared);
}

} // namespace velk::test
