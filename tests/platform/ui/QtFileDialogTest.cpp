// The real Qt file dialogs behind the dialog service: their titles, and the folder
// they start in, which is remembered under VELK's key apart from the configuration
// record.
#include "platform/registry/Registry.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/LastFolder.h"
#include "platform/ui/QtServices.h"
#include "tests/support/ScriptedServices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace velk::test {
namespace {

// Opens real Qt file dialogs through the dialog service and checks their titles and the folder
// they start in. A helper looks at the open dialog from a timer, then confirms or cancels it, and
// hands back what it saw. The fixture gives a test its own configuration folder, so it begins with
// no remembered folder. From there the tests follow one stored value: a confirmed dialog or
// rememberDialogFolder writes it, and the next dialog and dialogStartFolder have to give it back.
struct SeenDialog {
    std::string title;
    std::string folder;
};

// Runs `open` while a timer looks at the dialog it shows, then picks `pick` (an
// empty name cancels).
SeenDialog lookAtDialog(const std::function<void()>& open, const std::string& pick)
{
    SeenDialog seen;
    // Has to be queued before open(), which does not return until the dialog closes; the timer
    // then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen.title = dialog->windowTitle().toStdString();
        seen.folder = dialog->directory().absolutePath().toStdString();
        if (pick.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(pick));
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept(); // what the confirming button does
    });
    open();
    return seen;
}

std::string withoutSlash(std::string folder)
{
    // Folders are compared as plain strings and QDir reports them without a trailing slash, so
    // "/tmp/first/" becomes "/tmp/first". The size check keeps the root "/" from turning into an
    // empty string.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

class QtFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_config = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", makeTempFolder("config").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    std::string m_config;
};

TEST_F(QtFileDialogTest, DialogsCarryTheirTitleAndStartWhereTheUserPickedLast)
{
    const std::string home = QDir::homePath().toStdString();
    const std::string first = withoutSlash(makeTempFolder("first"));
    const std::string second = withoutSlash(makeTempFolder("second"));
    // The open dialog is confirmed with a file that exists; the save dialog further down names one
    // that does not exist yet.
    writeFile(first + "/a.txt", "a");

    std::vector<std::string> chosen;
    SeenDialog seen = lookAtDialog(
        [&] { chosen = qtServices().dialogs.openFiles(nullptr, "Encrypt files", "All files (*.*)|*.*"); },
        first + "/a.txt");
    EXPECT_EQ(seen.title, "Encrypt files");
    EXPECT_EQ(seen.folder, home) << "the home folder the first time";
    EXPECT_EQ(chosen, std::vector<std::string>{first + "/a.txt"});

    seen = lookAtDialog([&] { qtServices().dialogs.openFiles(nullptr, "Wipe files", ""); }, "");
    EXPECT_EQ(seen.title, "Wipe files");
    EXPECT_EQ(seen.folder, first);

    std::optional<std::string> saved;
    // Still starts in the first folder, because the dialog before it was cancelled and so neither
    // changed nor cleared the remembered one.
    seen = lookAtDialog([&] { saved = qtServices().dialogs.saveFile(nullptr, "Keys storage file", ""); },
                        second + "/keys.velk");
    EXPECT_EQ(seen.title, "Keys storage file");
    EXPECT_EQ(seen.folder, first);
    EXPECT_EQ(saved, second + "/keys.velk");
    EXPECT_EQ(dialogStartFolder(), second) << "a cancelled dialog changed nothing, a confirmed one did";

    std::filesystem::remove_all(second);
    EXPECT_EQ(dialogStartFolder(), home) << "a folder that is gone is not offered";
}

TEST_F(QtFileDialogTest, TheFolderIsAValueOfItsOwnOutsideTheConfigurationRecordsKey)
{
    using namespace reg;
    const std::string folder = withoutSlash(makeTempFolder("picked"));
    rememberDialogFolder(folder);
    HKEY key = nullptr;
    // The folder is a value directly under this key, while the configuration record has the subkey
    // "1.0" checked below.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\VELK", &key), ERROR_SUCCESS);
    char data[512] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueEx(key, kLastFolderValue, &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(data), folder);
    RegCloseKey(key);
    // The record's key without the record would read as a damaged configuration,
    // so a first start stays a first start.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(dialogStartFolder(), folder);
}

} // namespace
} // namespace velk::test
