// The per-user actions that bring the context-menu entries into Dolphin, Nautilus,
// Nemo, Thunar and Caja.
#include "FreshUserFolders.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScriptedServices.h"

#include "integration/ActionQuoting.h"
#include "integration/FileManagerActions.h"
#include "integration/InstalledPieces.h"
#include "integration/IntegrationSwitch.h"
#include "integration/ModuleSetup.h"
#include "integration/ShellIntegration.h"
#include "integration/ThunarActions.h"

#include <glib.h>

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk;
using namespace velk::integration;
using namespace velk::test;

namespace {

const std::string kUserAction =
    "<action>\n\t<icon>gimp</icon>\n\t<name>Edit &amp; print</name>\n\t<unique-id>1700000000-1</unique-id>\n"
    "\t<command>gimp %f</command>\n\t<patterns>*.png</patterns>\n\t<image-files/>\n</action>";

// A velk-shell stand-in that prints its arguments one a line; its path holds a
// blank and quotes, as a user's home folder may.
std::string makeRecordingShellHost()
{
    const std::string folder = makeTempFolder("it's a \"host\"");
    const std::string host = folder + "velk-shell";
    writeFile(host, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    chmod(host.c_str(), 0755);
    return host;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

// Thunar's command as Thunar runs it: %F replaced by the quoted paths, the line run
// by /bin/sh -c.
ProcessResult runThunarCommandFully(const std::string& command, const std::vector<std::string>& files)
{
    std::string quoted;
    for (const std::string& f : files) {
        gchar* q = g_shell_quote(f.c_str());
        quoted += std::string(" ") + q;
        g_free(q);
    }
    std::string line = command;
    EXPECT_NE(line.find(" %F"), std::string::npos) << line;
    line.replace(line.find(" %F"), 3, quoted);
    return runProcess({"/bin/sh", "-c", line});
}

std::vector<std::string> runThunarCommand(const std::string& command, const std::vector<std::string>& files)
{
    return lines(runThunarCommandFully(command, files).out);
}

struct ThunarAction {
    std::string uniqueId, name, command, patterns;
};

std::vector<ThunarAction> readThunarActions(bool& wellFormed)
{
    QXmlStreamReader reader(QByteArray::fromStdString(readFile(thunarActionsPath())));
    std::vector<ThunarAction> actions;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("action"))
            actions.emplace_back();
        else if (!actions.empty() && reader.name() == QLatin1String("unique-id"))
            actions.back().uniqueId = reader.readElementText().toStdString();
        else if (!actions.empty() && reader.name() == QLatin1String("name"))
            actions.back().name = reader.readElementText().toStdString();
        else if (!actions.empty() && reader.name() == QLatin1String("command"))
            actions.back().command = reader.readElementText().toStdString();
        else if (!actions.empty() && reader.name() == QLatin1String("patterns"))
            actions.back().patterns = reader.readElementText().toStdString();
    }
    wellFormed = !reader.hasError();
    return actions;
}

class FileManagerActionsTest : public ::testing::Test {
    FreshUserFolders m_folders;
};

} // namespace

TEST_F(FileManagerActionsTest, DesktopFormsPassTheirValidator)
{
    ASSERT_TRUE(writeFileManagerActions(makeRecordingShellHost(), NautilusActions::Scripts).empty());
    for (const std::string& path : actionFilePaths()) {
        SCOPED_TRACE(path);
        if (path.ends_with(".py")) {
            if (path.find("/nautilus-python/") != std::string::npos) {
                EXPECT_FALSE(fileExists(path)) << "scripts and extension would show the entries twice";
            }
            continue;
        }
        ASSERT_TRUE(fileExists(path));
        struct stat info{};
        ::stat(path.c_str(), &info);
        if (path.find("/kio/servicemenus/") != std::string::npos) {
            EXPECT_TRUE(info.st_mode & S_IXUSR); // Dolphin runs only executable menus
            const ProcessResult check = runProcess({"/usr/bin/desktop-file-validate", path});
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        } else if (path.find(".nemo_action") != std::string::npos) {
            GKeyFile* file = g_key_file_new();
            EXPECT_TRUE(g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr));
            gchar* name = g_key_file_get_string(file, "Nemo Action", "Name", nullptr);
            EXPECT_NE(name, nullptr);
            g_free(name);
            g_key_file_free(file);
        } else {
            EXPECT_TRUE(info.st_mode & S_IXUSR); // Nautilus scripts
        }
    }
}

TEST_F(FileManagerActionsTest, EveryActionHandsTheFilesToVelkShellIntact)
{
    const std::string host = makeRecordingShellHost();
    ASSERT_TRUE(writeFileManagerActions(host, NautilusActions::Scripts).empty());
    const std::vector<std::string> files = {"/tmp/a b.txt", "/tmp/it's \"q\" $HOME `x`.velf"};

    // Nautilus runs the script with the selected files as arguments.
    for (const ActionEntry& entry : kActionEntries) {
        const std::string script = std::string(std::getenv("XDG_DATA_HOME")) + "/nautilus/scripts/" + entry.text;
        std::vector<std::string> args = {script};
        args.insert(args.end(), files.begin(), files.end());
        const std::vector<std::string> expected = {"--invoke", entry.text, files[0], files[1]};
        EXPECT_EQ(lines(runProcess(args).out), expected) << script;
    }

    bool wellFormed = false;
    const std::vector<ThunarAction> actions = readThunarActions(wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(actions.size(), std::size(kActionEntries));
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].uniqueId, kActionEntries[i].id);
        EXPECT_EQ(actions[i].name, kActionEntries[i].text);
        EXPECT_EQ(actions[i].patterns, kActionEntries[i].encryptedOnly ? "*.velf" : "*");
        const std::vector<std::string> expected = {"--invoke", kActionEntries[i].text, files[0], files[1]};
        EXPECT_EQ(runThunarCommand(actions[i].command, files), expected);
    }

    // Dolphin reads the Exec line as the desktop-entry rules say; GLib reads it alike.
    GKeyFile* menu = g_key_file_new();
    const std::string dolphin = actionFilePaths()[0];
    ASSERT_TRUE(g_key_file_load_from_file(menu, dolphin.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(menu, "Desktop Action velk-encrypt", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    gint argc = 0;
    gchar** argv = nullptr;
    ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr));
    EXPECT_EQ(std::vector<std::string>(argv, argv + argc),
              (std::vector<std::string>{host, "--invoke", "Encrypt using VELK", "%F"}));
    g_strfreev(argv);
    g_free(exec);
    g_key_file_free(menu);
}

TEST_F(FileManagerActionsTest, TheUsersOwnThunarActionsAndFilesAreKept)
{
    std::filesystem::create_directories(std::filesystem::path(thunarActionsPath()).parent_path());
    const std::string original = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + kUserAction + "\n</actions>\n";
    writeFile(thunarActionsPath(), original);
    const std::string nemoOfSomeoneElse = std::string(std::getenv("XDG_DATA_HOME")) + "/nemo/actions/velk-wipe.nemo_action";
    std::filesystem::create_directories(std::filesystem::path(nemoOfSomeoneElse).parent_path());
    writeFile(nemoOfSomeoneElse, "[Nemo Action]\nName=Mine\n");

    // A prefix that carries none of the pieces, whatever this machine has installed.
    const std::vector<std::string> failed = writeFileManagerActions("/opt/velk-uninstalled/bin/velk-shell");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(nemoOfSomeoneElse), std::string::npos);
    const std::vector<std::string> again = writeFileManagerActions("/opt/velk/bin/velk-shell");
    ASSERT_EQ(again.size(), 1u) << again.back(); // ours replaced by id
    bool wellFormed = false;
    std::vector<ThunarAction> actions = readThunarActions(wellFormed);
    ASSERT_EQ(actions.size(), 1 + std::size(kActionEntries));
    EXPECT_EQ(actions[0].name, "Edit & print");
    EXPECT_NE(actions[1].command.find("/opt/velk/bin/velk-shell"), std::string::npos);
    EXPECT_EQ(countThunarActions(), 4);

    EXPECT_TRUE(removeFileManagerActions().empty());
    EXPECT_EQ(readFile(thunarActionsPath()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + kUserAction + "\n</actions>\n");
    EXPECT_EQ(readFile(nemoOfSomeoneElse), "[Nemo Action]\nName=Mine\n");
    for (const std::string& path : actionFilePaths())
        EXPECT_EQ(fileExists(path), path == nemoOfSomeoneElse) << path;
}

TEST_F(FileManagerActionsTest, AThunarFileThatIsNotOneIsLeftAlone)
{
    std::filesystem::create_directories(std::filesystem::path(thunarActionsPath()).parent_path());
    writeFile(thunarActionsPath(), "<actions><action>unclosed");
    std::string error;
    EXPECT_FALSE(mergeThunarActions("/usr/bin/velk-shell", error));
    EXPECT_NE(error.find("not a Thunar actions file"), std::string::npos) << error;
    EXPECT_FALSE(removeThunarActions(error));
    EXPECT_EQ(readFile(thunarActionsPath()), "<actions><action>unclosed");
}

TEST_F(FileManagerActionsTest, VelkCliSwitchesEverythingThroughTheSameCode)
{
    ASSERT_FALSE(isContextMenuModuleSetUp());
    const ProcessResult on = runProcess({VELK_CLI, "integration", "on"});
    ASSERT_EQ(on.exitCode, 0) << on.err;
    EXPECT_TRUE(isShellIntegrationActive());
    EXPECT_TRUE(isContextMenuModuleSetUp()) << "a user who never started VELK gets the module too";
    const std::vector<std::string> written = actionFilePaths(detectNautilusActions());
    for (const std::string& path : actionFilePaths())
        EXPECT_EQ(fileExists(path), std::find(written.begin(), written.end(), path) != written.end())
            << path;
    const ProcessResult status = runProcess({VELK_CLI, "integration", "status"});
    EXPECT_NE(status.out.find("Registry entries: present"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("Thunar actions: 4 of 4"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("Context-menu module: registered"), std::string::npos) << status.out;

    // The actions name the velk-shell of this build.
    EXPECT_NE(readFile(actionFilePaths()[0]).find("shellhost/velk-shell"), std::string::npos);

    const ProcessResult off = runProcess({VELK_CLI, "integration", "off"});
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_FALSE(isShellIntegrationActive());
    for (const std::string& path : actionFilePaths())
        EXPECT_FALSE(fileExists(path)) << path;
    EXPECT_EQ(runProcess({VELK_CLI, "integration", "sideways"}).exitCode, 2);
}

// No file manager offers the entries on folders, and every tooltip spells the name
// right (the module's own help texts keep theirs).
TEST_F(FileManagerActionsTest, NoActionServesFoldersAndEveryDescriptionSaysVelk)
{
    // A prefix that carries none of the pieces, whatever this machine has installed.
    ASSERT_TRUE(writeFileManagerActions("/opt/velk-uninstalled/bin/velk-shell", NautilusActions::Scripts).empty());
    std::vector<std::string> written = actionFilePaths();
    written.push_back(thunarActionsPath());
    for (const std::string& path : written) {
        if (!fileExists(path))
            continue;
        const std::string text = readFile(path);
        EXPECT_EQ(text.find("VLEK"), std::string::npos) << path;
        EXPECT_EQ(text.find("<directories/>"), std::string::npos) << path;
        EXPECT_EQ(text.find("Extensions=any"), std::string::npos) << path;
        EXPECT_EQ(text.find("application/octet-stream"), std::string::npos) << path;
    }
    EXPECT_NE(readFile(actionFilePaths()[0]).find("MimeType=all/allfiles;"), std::string::npos);
    EXPECT_NE(readFile(thunarActionsPath()).find("Encrypt the selected files using VELK."),
              std::string::npos);
}

// The actions that only a user's own file can carry (Thunar's, Nautilus's scripts)
// stay when VELK is removed: chosen then, they say so in a window, with whichever
// dialog tool the desktop has, and fail.
TEST_F(FileManagerActionsTest, AnEntryLeftBehindSaysInAWindowThatVelkIsNotInstalled)
{
    const std::string gone = makeTempFolder("removed") + "velk-shell";
    ASSERT_TRUE(writeFileManagerActions(gone, NautilusActions::Scripts).empty());
    bool wellFormed = false;
    const std::vector<ThunarAction> actions = readThunarActions(wellFormed);
    ASSERT_EQ(actions.size(), std::size(kActionEntries));
    const std::string script = std::string(std::getenv("XDG_DATA_HOME")) + "/nautilus/scripts/Wipe using VELK";
    const std::string savedPath = std::getenv("PATH");

    for (const char* tool : {"zenity", "kdialog", "xmessage", "notify-send"}) {
        SCOPED_TRACE(tool);
        // The only dialog tool on the path records what it was asked to show.
        const std::string bin = makeTempFolder("bin");
        writeFile(bin + tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.shown\"\n");
        ::chmod((bin + tool).c_str(), 0755);
        setenv("PATH", bin.c_str(), 1);
        const ProcessResult thunar = runThunarCommandFully(actions[0].command, {"/tmp/a.txt"});
        const ProcessResult nautilus = runProcess({script, "/tmp/a.txt"});
        setenv("PATH", savedPath.c_str(), 1);

        EXPECT_EQ(thunar.exitCode, 1) << thunar.err;
        EXPECT_EQ(nautilus.exitCode, 1) << nautilus.err;
        const std::string shown = readFile(bin + tool + ".shown");
        EXPECT_NE(shown.find("VELK is not installed, so \"Encrypt using VELK\" cannot run.\nRemove the "
                             "entry in Thunar"),
                  std::string::npos) << shown;
        EXPECT_NE(shown.find("VELK is not installed, so \"Wipe using VELK\" cannot run.\nRemove the "
                             "entry by deleting its file"),
                  std::string::npos) << shown;
    }
}

// Where the installation of velk-shell carries a file manager's piece (Dolphin's
// menus, Nemo's actions, the Nautilus and Caja extension), that piece serves and
// leaves with the installation: no copy of ours is written, and one left from before
// is removed. Thunar's actions have no such place.
TEST_F(FileManagerActionsTest, WhereTheInstallationCarriesAPieceNoCopyOfOursIsWritten)
{
    const std::string prefix = makeTempFolder("prefix");
    const std::string host = prefix + "bin/velk-shell";
    std::filesystem::create_directories(prefix + "bin");
    writeFile(host, "#!/bin/sh\n");
    ::chmod(host.c_str(), 0755);
    ASSERT_TRUE(writeFileManagerActions(host, NautilusActions::Extension).empty());
    const std::vector<std::string> before = actionFilePaths(NautilusActions::Extension);
    for (const std::string& path : before)
        ASSERT_TRUE(fileExists(path)) << path;

    ASSERT_TRUE(writeInstalledPieces(prefix + "share", host).empty());
    for (const char* extension : {"nautilus-python", "caja-python"}) {
        std::filesystem::create_directories(prefix + "share/" + extension + "/extensions");
        writeFile(prefix + "share/" + extension + "/extensions/velk_menu.py", "# installed\n");
    }
    ASSERT_TRUE(writeFileManagerActions(host, NautilusActions::Extension).empty());
    for (const std::string& path : actionFilePaths())
        EXPECT_FALSE(fileExists(path)) << path;
    EXPECT_EQ(countThunarActions(), 4);
    const std::vector<std::string> status = describeFileManagerActions(host);
    EXPECT_NE(std::find(status.begin(), status.end(),
                        "Nemo actions: installed for all users in " + prefix + "share/nemo/actions"),
              status.end());

    // The installed pieces name velk-shell where it is installed and are nobody's to
    // remove but the installation's.
    for (const InstalledPiece& piece : installedPieces(host)) {
        SCOPED_TRACE(piece.name);
        const std::string path = prefix + "share/" + piece.name;
        EXPECT_EQ(readFile(path), piece.bytes);
        EXPECT_NE(piece.bytes.find(host), std::string::npos);
        EXPECT_EQ(piece.bytes.find(kMarker), std::string::npos);
    }
    ASSERT_TRUE(removeFileManagerActions().empty());
    EXPECT_TRUE(fileExists(prefix + "share/nemo/actions/velk-encrypt.nemo_action"));
    EXPECT_EQ(countThunarActions(), 0);
}

namespace {

// What the Nautilus extension's menu holds for each selection, as the harness
// prints it, and the commands it starts.
std::vector<std::string> rightClick(const std::string& extension, const std::vector<std::string>& selections,
                                    const std::string& activate = "")
{
    std::vector<std::string> args = {"/usr/bin/python3", NAUTILUS_HARNESS, extension, activate};
    args.insert(args.end(), selections.begin(), selections.end());
    const ProcessResult result = runProcess(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return lines(result.out);
}

const std::string kFileItems = "Encrypt using VELK|Encrypt the selected files using VELK.;"
                               "Wipe using VELK|Wipe (destroy) the selected files using VELK.";
const std::string kEncryptedItems =
    kFileItems + ";Decrypt using VELK|Decrypt the selected encrypted files using VELK.;"
                 "View using VELK|View the selected encrypted files using VELK.";

} // namespace

// Nautilus asks velk-shell and shows exactly what it offers, at the top level; no
// entry for folders or files without a local path; the chosen one runs velk-shell.
TEST_F(FileManagerActionsTest, NautilusExtensionOffersWhatVelkShellOffers)
{
    ASSERT_EQ(runProcess({VELK_SHELL, "--setup", VELK_MENU_MODULE}).exitCode, 0);
    registerShellIntegration("/usr/bin/velk");
    // velk-shell's path as a user's folder may spell it, written into Python source.
    const std::string odd = makeTempFolder("it's \"odd\" \\ x") + "velk-shell";
    std::filesystem::create_symlink(VELK_SHELL, odd);
    ASSERT_TRUE(writeFileManagerActions(odd, NautilusActions::Extension).empty());
    const std::string extension = actionFilePaths().back();
    ASSERT_TRUE(extension.ends_with("/nautilus-python/extensions/velk_menu_user.py")) << extension;
    for (const ActionEntry& entry : kActionEntries)
        EXPECT_FALSE(fileExists(std::string(std::getenv("XDG_DATA_HOME")) + "/nautilus/scripts/" + entry.text));

    const std::string folder = makeTempFolder("selection");
    writeFile(folder + "a.txt", "plain");
    writeFile(folder + "b.velf", "VELK");
    std::filesystem::create_directory(folder + "sub");
    const std::string a = folder + "a.txt", b = folder + "b.velf", sub = folder + "sub";
    const std::vector<std::string> shown =
        rightClick(extension, {a, b, a + "," + b, b + "," + b, sub, a + "," + sub, "remote:" + a},
                   "Encrypt using VELK");
    const std::vector<std::string> expected = {
        kFileItems, kEncryptedItems, kFileItems, kEncryptedItems, "", "", "",
        "spawn:", odd, "--invoke", "Encrypt using VELK", a};
    EXPECT_EQ(shown, expected);

    // Switched off, velk-shell offers nothing and so does the extension.
    unregisterShellIntegration();
    EXPECT_EQ(rightClick(extension, {a}), std::vector<std::string>{""});

    // Without the interface the scripts come back and the extension goes.
    ASSERT_TRUE(writeFileManagerActions(odd, NautilusActions::Scripts).empty());
    EXPECT_FALSE(fileExists(extension));
    EXPECT_TRUE(fileExists(std::string(std::getenv("XDG_DATA_HOME")) + "/nautilus/scripts/Encrypt using VELK"));
}

// A system-wide copy steps aside while the user's copy is there, so the entries never
// show twice, and serves again once the user's copy is gone.
TEST_F(FileManagerActionsTest, SystemWideNautilusExtensionStepsAsideForTheUsersCopy)
{
    ASSERT_EQ(runProcess({VELK_SHELL, "--setup", VELK_MENU_MODULE}).exitCode, 0);
    registerShellIntegration("/usr/bin/velk");
    std::string system = readFile(NAUTILUS_EXTENSION);
    system.replace(system.find("\"@VELK_SHELL@\""), 14, pythonQuote(VELK_SHELL));
    const std::string systemCopy = makeTempFolder("share") + "velk_menu.py";
    writeFile(systemCopy, system);
    const std::string file = makeTempFolder("selection") + "a.txt";
    writeFile(file, "plain");

    ASSERT_TRUE(writeFileManagerActions(VELK_SHELL, NautilusActions::Extension).empty());
    EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{""});
    EXPECT_EQ(rightClick(actionFilePaths().back(), {file}), std::vector<std::string>{kFileItems});
    ASSERT_TRUE(removeFileManagerActions().empty());
    EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{kFileItems});
}

// python3-nautilus installed after the integration was switched on: the extension
// serves and takes the Scripts entries away, so they never show twice; a script of
// the same name that VELK did not write stays.
TEST_F(FileManagerActionsTest, TheExtensionRetiresVelksScriptsOnceItServes)
{
    ASSERT_EQ(runProcess({VELK_SHELL, "--setup", VELK_MENU_MODULE}).exitCode, 0);
    registerShellIntegration("/usr/bin/velk");
    ASSERT_TRUE(writeFileManagerActions(VELK_SHELL, NautilusActions::Scripts).empty());
    const std::string scripts = std::string(std::getenv("XDG_DATA_HOME")) + "/nautilus/scripts/";
    writeFile(scripts + "Wipe using VELK", "#!/bin/sh\n# my own\n");
    std::string system = readFile(NAUTILUS_EXTENSION);
    system.replace(system.find("\"@VELK_SHELL@\""), 14, pythonQuote(VELK_SHELL));
    const std::string systemCopy = makeTempFolder("share") + "velk_menu.py";
    writeFile(systemCopy, system);
    const std::string file = makeTempFolder("selection") + "a.txt";
    writeFile(file, "plain");

    EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{kFileItems});
    for (const ActionEntry& entry : kActionEntries)
        EXPECT_EQ(fileExists(scripts + entry.text), std::string(entry.text) == "Wipe using VELK")
            << entry.text;
}

// Caja loads the same extension from its own folder, whichever way Nautilus gets its
// entries: a Caja provider there, the system-wide copy stepping aside for the user's,
// and the user's copy gone with the integration.
TEST_F(FileManagerActionsTest, CajaLoadsTheSameExtensionFromItsOwnFolder)
{
    ASSERT_EQ(runProcess({VELK_SHELL, "--setup", VELK_MENU_MODULE}).exitCode, 0);
    registerShellIntegration("/usr/bin/velk");
    std::string system = readFile(NAUTILUS_EXTENSION);
    system.replace(system.find("\"@VELK_SHELL@\""), 14, pythonQuote(VELK_SHELL));
    const std::string systemFolder = makeTempFolder("share") + "caja-python/extensions/";
    std::filesystem::create_directories(systemFolder);
    const std::string systemCopy = systemFolder + "velk_menu.py";
    writeFile(systemCopy, system);
    const std::string file = makeTempFolder("selection") + "a.txt";
    writeFile(file, "plain");
    EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{kFileItems});

    const std::string userCopy =
        std::string(std::getenv("XDG_DATA_HOME")) + "/caja-python/extensions/velk_menu_user.py";
    for (NautilusActions nautilus : {NautilusActions::Extension, NautilusActions::Scripts}) {
        ASSERT_TRUE(writeFileManagerActions(VELK_SHELL, nautilus).empty());
        const std::vector<std::string> expected = {kFileItems, "spawn:", VELK_SHELL, "--invoke",
                                                   "Encrypt using VELK", file};
        EXPECT_EQ(rightClick(userCopy, {file}, "Encrypt using VELK"), expected);
        EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{""});
    }
    const ProcessResult status = runProcess({VELK_CLI, "integration", "status"});
    EXPECT_NE(status.out.find("Caja extension: 1 of 1"), std::string::npos) << status.out;

    ASSERT_TRUE(removeFileManagerActions().empty());
    EXPECT_FALSE(fileExists(userCopy));
    EXPECT_EQ(rightClick(systemCopy, {file}), std::vector<std::string>{kFileItems});
}
