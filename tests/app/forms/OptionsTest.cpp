// The options window driven by object name, and the shell-integration entries it
// writes and deletes in the registry stand-in.
#include "RegistryListing.h"

#include "config/Config.h"
#include "app/Options.h"
#include "integration/FileManagerActions.h"
#include "integration/ShellIntegration.h"
#include "integration/ThunarActions.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace velk::test {
namespace {

// The expected registry values and the path of velk-shell are built from this path, so the tests
// follow if it changes.
constexpr const char* kExecutable = "/opt/velk/bin/velk";
const std::string kClsid = shellintegration::kCryptHandlerClsid;

class AppOptionsTest : public ::testing::Test {
protected:
    // Unregistering leaves empty parent keys behind, so both trees are deleted as well and every
    // listing starts from nothing. The settings are filled in before the form is built. Counter 26
    // is what the window shows as 0x1a, and algorithm 0 is the DES button.
    void SetUp() override
    {
        unregisterShellIntegration();
        reg::RegDeleteTree(reg::HKEY_CLASSES_ROOT, "VELK");
        reg::RegDeleteTree(reg::HKEY_CLASSES_ROOT, "*");
        session.Config.KeyIdCounter = 26;
        session.Config.FilesEncrypted = 1234;
        session.Config.DefaultAlgorithm = 0;
        setFieldText(session.Config.DefaultKeysPath, sizeof session.Config.DefaultKeysPath, "~/my.velk");
        form = std::make_unique<TOptions_Form>(session);
        form->setExecutablePath(kExecutable);
    }

    template <typename T = QWidget>
    T* child(const char* name)
    {
        // A child of another type counts as not found, even if the name matches. The check is
        // EXPECT because a fatal assertion cannot be used in a function that returns a value; it
        // names the missing child before the caller uses the result.
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    /// Shows the window afresh, which reads the registry again.
    void reshow()
    {
        // Showing a window that is already visible sends no show event, so without hiding it first
        // the registry would not be read again.
        form->hide();
        form->show();
    }
    bool checked() { return child<QCheckBox>("ShellInt_Check")->isChecked(); }

    /// Shows the window, sets the check box and saves.
    void saveWithIntegration(bool on)
    {
        // The window is shown before the box is set, because showing it sets the box from the
        // registry and would undo the choice.
        form->show();
        child<QCheckBox>("ShellInt_Check")->setChecked(on);
        click("OKBtn");
        // A fatal assertion leaves only this helper; the test that called it goes on.
        ASSERT_EQ(form->result(), QDialog::Accepted);
    }

    TestSession session;
    ScriptedMessageBox boxes;
    ScriptedFileDialogs dialogs;
    // Declared last, so the form is destroyed first, while the session and the message boxes it
    // works with still exist.
    std::unique_ptr<TOptions_Form> form;
};

TEST_F(AppOptionsTest, ShowsTheSettingsAndSaveWithoutChangesKeepsThem)
{
    form->show();
    EXPECT_EQ(form->windowTitle(), "Options");
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    // 26 is 0x1a in hexadecimal.
    EXPECT_EQ(label("Curr_ID"), "0x1a");
    EXPECT_EQ(label("Num_Files"), "1234");
    EXPECT_TRUE(child<QRadioButton>("D_DES")->isChecked());
    EXPECT_EQ(child<QLineEdit>("Key_Path")->text(), "~/my.velk");
    EXPECT_FALSE(checked());
    EXPECT_EQ(child<QCheckBox>("ShellInt_Check")->toolTip(),
              "Check to activate right-click context menu in explorer");
    EXPECT_EQ(child<QPushButton>("OKBtn")->text(), "&Save");
    EXPECT_TRUE(child<QPushButton>("OKBtn")->isDefault());

    click("OKBtn");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(session.Config.KeyIdCounter, 26u);
    EXPECT_EQ(session.Config.DefaultAlgorithm, 0);
    EXPECT_EQ(fieldText(session.Config.DefaultKeysPath, 256), "~/my.velk");
    EXPECT_EQ(session.Config.FilesEncrypted, 1234u);
    // The check box was saved as it was found, so there is no note about file managers.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AppOptionsTest, SaveStoresAlgorithmAndPathAndCancelStoresNothing)
{
    form->show();
    child<QRadioButton>("D_3DES")->setChecked(true);
    child<QLineEdit>("Key_Path")->setText("/media/usb/keys.velk");
    // Both fields are changed before Cancel, so a window that wrote its edits straight into the
    // record would be caught here.
    click("CancelBtn");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(session.Config.DefaultAlgorithm, 0);
    EXPECT_EQ(fieldText(session.Config.DefaultKeysPath, 256), "~/my.velk");

    form->show(); // starts again from the record
    EXPECT_TRUE(child<QRadioButton>("D_DES")->isChecked());
    child<QRadioButton>("D_3DES")->setChecked(true);
    // The path to be chosen is queued before the click, because the dialog is answered during it.
    // Browse only fills the edit field; the record changes with Save.
    dialogs.nextSave.push_back("/media/usb/keys.velk");
    click("Browse_Butt");
    EXPECT_EQ(child<QLineEdit>("Key_Path")->text(), "/media/usb/keys.velk");
    click("OKBtn");
    EXPECT_EQ(session.Config.DefaultAlgorithm, 1);
    EXPECT_EQ(fieldText(session.Config.DefaultKeysPath, 256), "/media/usb/keys.velk");
}

// One way through the reset question. The label and the counter are kept apart because they may
// differ: after Yes the label shows 0 at once, but with Cancel the counter in the record is still
// 26.
struct ResetCase {
    const char* name;
    int answer;
    const char* closeWith;
    const char* shownAfterAnswer;
    std::uint32_t counterAfter;
};

class AppOptionsResetTest : public AppOptionsTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(AppOptionsResetTest, ResetIdsTakesEffectOnlyWithSave)
{
    const ResetCase& c = GetParam();
    form->show();
    // The reply has to be waiting before the click, since the question is asked and answered
    // during it.
    boxes.answerNext(c.answer);
    click("Reset_ID_Butt");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "WARNING: Reset ID counter only if you really need it,\nbecause it can create "
              "compatibilty problems with previously-created keys.\nIt's NOT RECOMMENDED.\n\n"
              "WARNING: After saving, this operation is NOT-REVERSIBLE!");
    EXPECT_EQ(boxes.shown[0].caption, "VELK");
    EXPECT_EQ(boxes.shown[0].style, unsigned(MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2))
        << "Enter must not reset the counter";
    // The label changes with the answer, before Save or Cancel is pressed.
    EXPECT_EQ(label("Curr_ID"), c.shownAfterAnswer);
    click(c.closeWith);
    EXPECT_EQ(session.Config.KeyIdCounter, c.counterAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppOptionsResetTest,
                         ::testing::Values(ResetCase{"YesSave", IDYES, "OKBtn", "0", 0},
                                           ResetCase{"YesCancel", IDYES, "CancelBtn", "0", 26},
                                           ResetCase{"NoSave", IDNO, "OKBtn", "0x1a", 26}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppOptionsTest, PathTooLongForTheRecordIsRefused)
{
    form->show();
    // One slash and 255 letters make 256 bytes. The field has 256 bytes including the terminating
    // null, so this path is one byte too long.
    const std::string longPath = "/" + std::string(255, 'p');
    child<QLineEdit>("Key_Path")->setText(QString::fromStdString(longPath));
    child<QRadioButton>("D_3DES")->setChecked(true);
    click("OKBtn");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, pathTooLongText(longPath));
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONERROR);
    EXPECT_TRUE(form->isVisible());
    // The algorithm was changed as well; a refused path must not leave the settings half saved.
    EXPECT_EQ(session.Config.DefaultAlgorithm, 0);
    EXPECT_EQ(fieldText(session.Config.DefaultKeysPath, 256), "~/my.velk");

    // Without the slash 255 bytes are left, the longest path that fits with its terminating null.
    // The window stayed open after the refusal, so the same form is saved again.
    child<QLineEdit>("Key_Path")->setText(QString::fromStdString(longPath.substr(1)));
    click("OKBtn");
    EXPECT_EQ(fieldText(session.Config.DefaultKeysPath, 256), longPath.substr(1)) << "255 bytes fit";
}

TEST_F(AppOptionsTest, RegisterWritesExactlyTheFourEntries)
{
    saveWithIntegration(true);
    // nullopt marks a key without a default value. The others end in a null byte because the
    // registry stores strings with their terminator, and the listing keeps the bytes as stored.
    // Parent keys are listed too, since creating a deep key creates the keys above it.
    const RegistryListing expected = {
        {"*", std::nullopt},
        {"*\\shellex", std::nullopt},
        {"*\\shellex\\ContextMenuHandlers", std::nullopt},
        {"*\\shellex\\ContextMenuHandlers\\VELK", kClsid + '\0'},
        {"VELK", std::nullopt},
        {"VELK\\DefaultIcon", std::string(kExecutable) + ",0" + '\0'},
        {"VELK\\shell", std::nullopt},
        {"VELK\\shell\\open", std::nullopt},
        {"VELK\\shell\\open\\command", std::string(kExecutable) + " %1" + '\0'},
        {"VELK\\shellex", std::nullopt},
        {"VELK\\shellex\\ContextMenuHandlers", std::nullopt},
        {"VELK\\shellex\\ContextMenuHandlers\\{C3A95E18-47D2-4B0E-8F64-71E2D09B5A4C}", std::nullopt},
    };
    EXPECT_EQ(classesRootListing(), expected);
    // 38 characters and the terminating null; the check box goes by this length when it reads the
    // value back.
    EXPECT_EQ(kClsid.size() + 1, 39u);

    // Switching tells which file managers need a restart to show it.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("thunar -q"), std::string::npos);
    // The message count further down stays at 1, so a second registration writes the entries again
    // without repeating the note.
    saveWithIntegration(true); // registering again rewrites the same values
    EXPECT_EQ(classesRootListing(), expected);
    form->show();
    EXPECT_TRUE(checked());
    EXPECT_EQ(boxes.shown.size(), 1u) << "nothing switched: no note";
    // Beside them, the file managers' actions, calling the velk-shell beside the program.
    const std::vector<std::string> written = integration::actionFilePaths(integration::detectNautilusActions());
    for (const std::string& path : integration::actionFilePaths())
        EXPECT_EQ(fileExists(path), std::find(written.begin(), written.end(), path) != written.end())
            << path;
    EXPECT_EQ(integration::countThunarActions(), 4);
    // The parent of /opt/velk/bin/velk is /opt/velk/bin, so the file has to name
    // /opt/velk/bin/velk-shell.
    EXPECT_NE(readFile(integration::actionFilePaths()[0]).find(
                  std::filesystem::path(kExecutable).parent_path().string() + "/velk-shell"),
              std::string::npos);
}

TEST_F(AppOptionsTest, UnregisterLeavesOnlyTheEmptyParentKeys)
{
    saveWithIntegration(true);
    saveWithIntegration(false);
    // Of the twelve keys, five are gone: the handler for all files, DefaultIcon, open with its
    // command, and the handler under the class id. The seven left hold no value.
    const RegistryListing expected = {
        {"*", std::nullopt},
        {"*\\shellex", std::nullopt},
        {"*\\shellex\\ContextMenuHandlers", std::nullopt},
        {"VELK", std::nullopt},
        {"VELK\\shell", std::nullopt},
        {"VELK\\shellex", std::nullopt},
        {"VELK\\shellex\\ContextMenuHandlers", std::nullopt},
    };
    EXPECT_EQ(classesRootListing(), expected);
    saveWithIntegration(false); // nothing left to delete: no error either
    EXPECT_EQ(classesRootListing(), expected);
    for (const std::string& path : integration::actionFilePaths())
        EXPECT_FALSE(fileExists(path)) << path;
    EXPECT_EQ(integration::countThunarActions(), 0);
    form->show();
    EXPECT_FALSE(checked());
    // Registering and unregistering each switch the state once; the third save changes nothing.
    EXPECT_EQ(boxes.shown.size(), 2u) << "a note for each switch, none for saving it off again";
}

TEST_F(AppOptionsTest, CheckBoxFollowsOnlyTheAllFilesHandlerValueAndItsLength)
{
    using namespace reg;
    HKEY key = nullptr;
    // The key is created by hand, without the other entries, to show that this one alone decides
    // the state of the box.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, shellintegration::kAllFilesHandlerKey, &key),
              ERROR_SUCCESS);
    reshow();
    EXPECT_FALSE(checked()) << "key without value";

    const std::string any38(38, 'a');
    // The length counts the terminating null: 38 characters are passed as 39 bytes.
    RegSetValueEx(key, "", REG_SZ, any38.c_str(), 39);
    reshow();
    EXPECT_TRUE(checked()) << "content is not compared";

    // One character more, 39 and the null, or 40 bytes, is already too long to count as
    // registered.
    const std::string long39(39, 'a');
    RegSetValueEx(key, "", REG_SZ, long39.c_str(), 40);
    reshow();
    EXPECT_FALSE(checked()) << "a value longer than 38 characters does not count";
    RegCloseKey(key);
}

TEST_F(AppOptionsTest, RegistryFailureIsSilentAndSettingsAreStillSaved)
{
    // Copied into a string before setenv replaces the value that the pointer refers to. The
    // variable has to be set when the test starts, because a string cannot be built from a null
    // pointer.
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    const std::string blocker = testHome() + "/not-a-folder";
    writeFile(blocker, "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1); // no registry database can live below a file
    form->show();
    child<QRadioButton>("D_3DES")->setChecked(true);
    child<QCheckBox>("ShellInt_Check")->setChecked(true);
    click("OKBtn");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The settings are taken over although the registration beside them failed.
    EXPECT_EQ(session.Config.DefaultAlgorithm, 1);
    // The registry says nothing; Thunar's actions file, which lives in the same
    // unusable folder, is named in the one warning.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon(), MB_ICONWARNING);
    EXPECT_NE(boxes.shown[0].text.find(blocker + "/Thunar/uca.xml"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find("thunar -q"), std::string::npos);
    EXPECT_EQ(boxes.shown[0].text.find("registry"), std::string::npos);
    form->show();
    // The box was ticked when the window was saved; showing it again reads the registry, where
    // nothing was stored.
    EXPECT_FALSE(checked());
    // The folder is put back before the last check, which then shows that nothing was registered
    // in the usual database either.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_FALSE(isShellIntegrationActive());
}

} // namespace
} // namespace velk::test
