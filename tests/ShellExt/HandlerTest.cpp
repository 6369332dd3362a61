// The context-menu handlers: their menus and help texts, and the four commands run
// through InvokeCommand with scripted answers.
#include "HandlerFixture.h"

#include "batch/ViewCopy.h"
#include "cipher/file/OutputPaths.h"
#include "platform/registry/Registry.h"

#include <thread>
#include <unistd.h>

using namespace velk;
using namespace velk::com;
using namespace velk::shellext;
using namespace velk::test;

namespace {

// These are the opening words of message texts, not whole texts: a test below continues
// kSourceWipeQuestion with " of successfully (1\1) encrypted files?". In these tests a question
// without a scripted answer comes back as No, and a scripted Yes stays in force for later commands
// in the same test.
constexpr const char* kWipeQuestion = "WARNING: This operation is NOT reversible";
constexpr const char* kSourceWipeQuestion = "Operation completed: WIPE (DELETE) original";
constexpr const char* kViewWarning = "WARNING: Viewing a file";
constexpr const char* kOpenElsewhere = "The file is open in another program.";

struct ClassEntries {
    CLSID clsid;
    const char* texts[2];
    const char* help[2];
};

// The index within texts and help is the command's offset from the first menu id, so the same 0 or
// 1 serves GetCommandString and invoke. A change in the order of the entries changes which command
// runs.
const ClassEntries kClassEntries[] = {
    {CLSID_VELKCryptShellExt,
     {"Encrypt using VELK", "Wipe using VELK"},
     {"Encrypt a file using VLEK.", "Wipe/Delete a file using VLEK."}},
    {CLSID_VELKDecryptShellExt,
     {"Decrypt using VELK", "View using VELK"},
     {"Decrypt an encrypted file using VLEK.", "View an encrypted file using VLEK."}},
};

// The folder and the name are joined without a separator, so the folder must end in a slash. The
// predictable "contents of <name>" lets later tests tell a restored file from one that was left
// alone.
std::vector<std::string> makeFiles(const std::string& folder, std::initializer_list<const char*> names)
{
    std::vector<std::string> paths;
    for (const char* name : names) {
        writeFile(folder + name, std::string("contents of ") + name);
        paths.push_back(folder + name);
    }
    return paths;
}

// Reads the record straight from the registry, so it shows what was stored and not what a command
// holds in memory. The checks use EXPECT because ASSERT cannot be used in a function that returns
// a value; the zeroed record is what comes back when nothing could be read.
ConfigRecord storedConfig()
{
    ConfigRecord record{};
    reg::HKEY key = nullptr;
    EXPECT_EQ(reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, configrecord::kRegistryKey, &key), 0);
    reg::DWORD size = sizeof record;
    reg::RegQueryValueEx(key, configrecord::kValueName, nullptr, &record, &size);
    reg::RegCloseKey(key);
    return record;
}

} // namespace

TEST_F(HandlerTest, MenuEntriesGoWhereAskedUnlessOnlyTheDefaultIsWanted)
{
    for (const ClassEntries& c : kClassEntries) {
        SCOPED_TRACE(c.texts[0]);
        Handler handler;
        make(handler, c.clsid, {"/tmp/a"});
        HMENU menu = CreatePopupMenu();
        InsertMenuA(menu, 0, MF_BYPOSITION, 1, "Open");
        InsertMenuA(menu, 1, MF_BYPOSITION, 2, "Properties");

        // The default-only call comes first on the same menu, so the count of 2 proves that it
        // added nothing before the normal call changes the count.
        EXPECT_EQ(handler.menu->QueryContextMenu(menu, 1, 40, 50, CMF_DEFAULTONLY), 0);
        EXPECT_EQ(GetMenuItemCount(menu), 2);

        // With position 1 and first id 40 the two entries land at positions 1 and 2 with ids 40
        // and 41, and "Properties" moves from 1 to 3. The result is the highest offset used plus
        // one, here 1 + 1 = 2, so success is not S_OK here.
        EXPECT_EQ(handler.menu->QueryContextMenu(menu, 1, 40, 50, CMF_NORMAL), 2);
        ASSERT_EQ(GetMenuItemCount(menu), 4);
        EXPECT_EQ(menu->items[1].text, c.texts[0]);
        EXPECT_EQ(menu->items[1].id, 40u);
        EXPECT_EQ(menu->items[2].text, c.texts[1]);
        EXPECT_EQ(menu->items[2].id, 41u);
        EXPECT_EQ(menu->items[3].text, "Properties");
        DestroyMenu(menu);
    }
}

TEST_F(HandlerTest, HelpTextsAreCutToTheBufferInBothWidths)
{
    for (const ClassEntries& c : kClassEntries) {
        Handler handler;
        make(handler, c.clsid, {"/tmp/a"});
        for (unsigned offset : {0u, 1u}) {
            SCOPED_TRACE(c.help[offset]);
            char full[100];
            ASSERT_EQ(handler.menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, full, sizeof full), S_OK);
            EXPECT_STREQ(full, c.help[offset]);

            char narrow[12];
            // The buffer is larger than the size passed on and filled with a marker, so a write
            // past the tenth character becomes visible at index 10.
            std::fill(std::begin(narrow), std::end(narrow), '#');
            ASSERT_EQ(handler.menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, narrow, 10), S_OK);
            // A size of 10 leaves nine characters and the terminator: "Encrypt a file using VLEK."
            // becomes "Encrypt a". Comparing ten characters, and not a C string, checks the
            // terminator's position as well.
            EXPECT_EQ(std::string(narrow, 10), std::string(c.help[offset], 9) + '\0');
            EXPECT_EQ(narrow[10], '#');

            char16_t wide[12];
            std::fill(std::begin(wide), std::end(wide), u'#');
            // The interface takes a char pointer for both widths, hence the cast. The size counts
            // characters, not bytes: 10 gives nine char16_t and a terminator, where a count in
            // bytes would leave room for only four.
            ASSERT_EQ(handler.menu->GetCommandString(offset, GCS_HELPTEXTW, nullptr,
                                                     reinterpret_cast<char*>(wide), 10),
                      S_OK);
            const std::string nine(c.help[offset], 9);
            EXPECT_EQ(std::u16string(wide, 10), std::u16string(nine.begin(), nine.end()) + u'\0');
            EXPECT_EQ(wide[10], u'#');

            // A request for the verb succeeds but writes nothing, so the caller's earlier content
            // must survive.
            char verb[8] = "unset";
            EXPECT_EQ(handler.menu->GetCommandString(offset, GCS_VERBA, nullptr, verb, sizeof verb), S_OK);
            EXPECT_STREQ(verb, "unset");
        }
        char buffer[10];
        EXPECT_EQ(handler.menu->GetCommandString(2, GCS_HELPTEXTA, nullptr, buffer, 10), E_INVALIDARG);
    }
}

TEST_F(HandlerTest, StringVerbsAndUnknownOffsetsRunNothing)
{
    const std::vector<std::string> files = makeFiles(makeTempFolder("verbs"), {"a.txt"});
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, files);
    CMINVOKECOMMANDINFO info;
    // lpVerb carries either a string pointer or a small command offset. A real string must be
    // refused and not have its address read as an offset.
    info.lpVerb = "open";
    EXPECT_EQ(handler.menu->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_EQ(handler.invoke(2), E_INVALIDARG);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(fileExists(files[0]));
}

TEST_F(HandlerTest, WipeOfThreeFilesAsksFirst)
{
    const std::string folder = makeTempFolder("wipe");
    const std::vector<std::string> files = makeFiles(folder, {"a.txt", "b.txt", "c.txt"});
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, files);

    // The question answered No: nothing was wiped, which the result tells.
    EXPECT_EQ(handler.invoke(1, &m_explorer), S_FALSE);
    for (const std::string& f : files)
        EXPECT_TRUE(fileExists(f));
    // The ASSERT guards the indexing below: with no message recorded, shown[0] would read past the
    // end of the list.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].owner, &m_explorer);
    // A stray Enter must not destroy the files: No is the default.
    EXPECT_EQ(m_boxes.shown[0].style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));

    answer(kWipeQuestion, IDYES);
    EXPECT_EQ(handler.invoke(1, &m_explorer), S_OK);
    for (const std::string& f : files)
        EXPECT_FALSE(fileExists(f));
    // The list is not cleared between the two calls: index 0 is the refused question, 1 the
    // accepted one and 2 the closing report.
    ASSERT_EQ(m_boxes.shown.size(), 3u);
    EXPECT_EQ(m_boxes.shown[2].text, "SUCCESS. All files wiped.");
    EXPECT_EQ(m_boxes.shown[2].icon(), MB_ICONINFORMATION);
    EXPECT_EQ(m_boxes.shown[2].owner, &m_explorer);
    EXPECT_EQ(keysWindowSeen, ""); // Wipe needs no key
    EXPECT_EQ(m_module.DllCanUnloadNow(), S_FALSE); // the handler object still lives
}

TEST_F(HandlerTest, EncryptWithoutAConfiguredKeyStillOffersTheKeysWindow)
{
    // A stored key id of 0 is the case of no configured key. The command must go on to the keys
    // window and not end with an error, since the user can still pick a key there.
    useKeysFile(0);
    const std::vector<std::string> files = makeFiles(makeTempFolder("nokey"), {"a.txt"});
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, files);

    chooseKeyRow(-1); // Cancel
    EXPECT_EQ(handler.invoke(0, &m_explorer), S_FALSE);
    EXPECT_EQ(keysWindowSeen, "KManag_Form");
    EXPECT_EQ(keyRows, 2);
    // While the window is open the module must refuse to be unloaded, or its code could vanish
    // under the running dialog.
    EXPECT_EQ(unloadWhileOpen, S_FALSE);
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_FALSE(fileExists(files[0] + ".velf"));

    chooseKeyRow(1);
    EXPECT_EQ(handler.invoke(0, &m_explorer), S_OK) << "keeping the original is the user's choice";
    EXPECT_TRUE(fileExists(files[0] + ".velf"));
    ASSERT_EQ(texts().size(), 1u);
    // The pair in brackets is files done, a backslash, then files selected. S_OK above depends on
    // the encryption alone: refusing to wipe the original does not turn the result into S_FALSE.
    EXPECT_EQ(texts()[0], std::string(kSourceWipeQuestion) + " of successfully (1\\1) encrypted files?\n");
    EXPECT_NE(m_boxes.shown[0].owner, &m_explorer); // the progress window's
    EXPECT_EQ(m_boxes.shown[0].style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));
    EXPECT_TRUE(fileExists(files[0])); // answered No
}

TEST_F(HandlerTest, EncryptOfFourWithOneDeclinedOverwriteWipesTheThreeDone)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("four");
    const std::vector<std::string> files = makeFiles(folder, {"a", "b", "c", "d"});
    // The older output makes the third file raise an overwrite question. Only the wipe question is
    // scripted with Yes, so the overwrite is declined and the other three files go through.
    writeFile(folder + "c.velf", "an older output");
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, files);
    chooseKeyRow(0);
    answer(kSourceWipeQuestion, IDYES); // overwrite question: No

    EXPECT_EQ(handler.invoke(0, &m_explorer), S_FALSE) << "one of four was not encrypted";
    EXPECT_EQ(readFile(folder + "c.velf"), "an older output");
    const std::vector<std::string> shown = texts();
    // The three messages are, in order, the overwrite question, the wipe question with (3\4), and
    // the report. The report counts against the three files offered for wiping, not the four
    // selected, hence 3\3.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[1].find("(3\\4)"), std::string::npos);
    EXPECT_EQ(shown[2], "Operation completed: 3\\3 files wiped.");
    // An original may go only if this run wrote its output. "c" has to stay although a c.velf
    // exists, because that file is older and does not hold its contents; "d" shows that the run
    // went on after the refusal.
    EXPECT_FALSE(fileExists(folder + "a"));
    EXPECT_FALSE(fileExists(folder + "b"));
    EXPECT_TRUE(fileExists(folder + "c"));
    EXPECT_FALSE(fileExists(folder + "d"));
    EXPECT_TRUE(fileExists(folder + "d.velf"));
}

TEST_F(HandlerTest, ABrokenKeysFileIsReportedOnceAndTheKeysWindowStillOpens)
{
    const std::string keys = makeTempFolder("broken") + "keys.velk";
    writeFile(keys, "ab");
    const std::string good = useKeysFile();
    // This must follow useKeysFile, which stores settings of its own; the later call leaves the
    // broken file's path in the settings that the command reads.
    storeConfig(good, 0x1a, keys);
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, makeFiles(makeTempFolder("broken-files"), {"a"}));
    chooseKeyRow(-1);

    EXPECT_EQ(handler.invoke(0, &m_explorer), S_FALSE);
    // Exactly one message for the whole command, owned by the window that invoked it. The
    // cancelled keys window adds none, and its two rows show that the broken file did not empty
    // the list.
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, "ERROR! KEYS FILE\n" + keys + "\nCORRUPTED! UNABLE TO USE IT!");
    EXPECT_EQ(m_boxes.shown[0].owner, &m_explorer);
    EXPECT_EQ(m_boxes.shown[0].caption, "VELK");
    EXPECT_EQ(keysWindowSeen, "KManag_Form");
    EXPECT_EQ(keyRows, 2);
}

TEST_F(HandlerTest, TheChosenKeyAndTheCountStayInTheCommand)
{
    useKeysFile(0x01);
    const std::string folder = makeTempFolder("remember");
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, makeFiles(folder, {"a"}));
    chooseKeyRow(1); // 0x1a instead of the stored 0x01
    EXPECT_EQ(handler.invoke(0, &m_explorer), S_OK);
    ASSERT_TRUE(fileExists(folder + "a.velf"));

    const ConfigRecord stored = storedConfig();
    // Row 1 selected 0x1a for the encryption, yet the registry keeps 0x01, and the count reads 7
    // although a file was just encrypted. Neither the choice nor the new count is written back.
    EXPECT_EQ(stored.CurrentKeyId, 0x01u);
    EXPECT_EQ(stored.FilesEncrypted, 7u);

    // The next command starts from the stored key: Decrypt of the 0x1a file with a
    // keys window that is cancelled decrypts nothing.
    Handler decrypt;
    make(decrypt, CLSID_VELKDecryptShellExt, {folder + "a.velf"});
    // The marker differs from "contents of a", so the last check would notice if the decryption
    // had written its output over this file.
    writeFile(folder + "a", "moved away");
    chooseKeyRow(-1);
    EXPECT_EQ(decrypt.invoke(0, &m_explorer), S_FALSE);
    EXPECT_EQ(readFile(folder + "a"), "moved away");
}

TEST_F(HandlerTest, AFolderInTheSelectionDoesNotStopTheOthers)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("mixed");
    std::vector<std::string> selection = makeFiles(folder, {"a", "b"});
    const std::string sub = makeTempFolder("mixed-sub");
    // The folder goes between the two files, so "b" is reached only if the loop continues after
    // the failure. The trailing slash is cut off to give the path the form of an ordinary selected
    // item.
    selection.insert(selection.begin() + 1, sub.substr(0, sub.size() - 1));
    Handler handler;
    make(handler, CLSID_VELKCryptShellExt, selection);
    chooseKeyRow(0);

    EXPECT_EQ(handler.invoke(0, &m_explorer), S_FALSE) << "the folder was not encrypted";
    EXPECT_TRUE(fileExists(folder + "a.velf"));
    EXPECT_TRUE(fileExists(folder + "b.velf"));
    ASSERT_FALSE(texts().empty());
    // The last message is the wipe question, and it counts the folder as selected but not as done:
    // 2 of 3. It is answered No, so nothing is wiped here.
    EXPECT_NE(texts().back().find("(2\\3)"), std::string::npos);
}

TEST_F(HandlerTest, DecryptOfThreeWithOneDeclinedWipesTheTwoDecrypted)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("decrypt");
    const std::vector<std::string> plain = makeFiles(folder, {"a", "b", "c"});
    {
        Handler encrypt;
        make(encrypt, CLSID_VELKCryptShellExt, plain);
        chooseKeyRow(1);
        // The wipe question is not scripted yet, so it gets No and the plain files stay next to
        // their encrypted ones. The test then has to arrange by hand which outputs already exist.
        ASSERT_EQ(encrypt.invoke(0), S_OK);
    }
    m_boxes.shown.clear();
    // "a" gets new text, so an overwrite would show, while "b" and "c" are removed so that they
    // decrypt without a question. That yields two successes and one refusal out of three.
    writeFile(folder + "a", "keep me");
    ::unlink((folder + "b").c_str());
    ::unlink((folder + "c").c_str());
    Handler decrypt;
    make(decrypt, CLSID_VELKDecryptShellExt, {folder + "a.velf", folder + "b.velf", folder + "c.velf"});
    chooseKeyRow(1);
    answer(kSourceWipeQuestion, IDYES); // the overwrite of "a": No

    EXPECT_EQ(decrypt.invoke(0, &m_explorer), S_FALSE);
    EXPECT_EQ(readFile(folder + "a"), "keep me");
    EXPECT_EQ(readFile(folder + "b"), "contents of b");
    EXPECT_EQ(readFile(folder + "c"), "contents of c");
    EXPECT_TRUE(fileExists(folder + "a.velf"));
    EXPECT_FALSE(fileExists(folder + "b.velf"));
    EXPECT_FALSE(fileExists(folder + "c.velf"));
    // The wipe question is the last message but one, as the wipe report follows it. With fewer
    // than two messages the unsigned index wraps round to a huge value and at() throws, which
    // fails the test.
    EXPECT_NE(texts().at(texts().size() - 2).find("(2\\3)"), std::string::npos);
}

namespace {

// A viewer that notes what it saw of the copy and stays or ends at once.
class RecordingViewer final : public LaunchService {
public:
    // Launches reach this object only while it lives, so it must enclose the commands it observes.
    // The destructor puts null back, so that no later launch is routed to a destroyed object.
    RecordingViewer() { routeLauncher(this); }
    ~RecordingViewer() override { routeLauncher(nullptr); }

    LaunchResult launchDocument(const std::string& path) override
    {
        opened = path;
        // The content has to be read during the launch, because the copy is already wiped when the
        // command returns.
        seen = readFile(path);
        // The process id is made up and only ever goes to waitForProcess below. No id means that
        // there is no process to wait for, as when a program passes the file to another one and
        // ends.
        return {LaunchStatus::Ok, stays ? std::optional<pid_t>(4242) : std::nullopt};
    }
    LaunchResult launchWithTextEditor(const std::string& path) override { return launchDocument(path); }
    void waitForProcess(pid_t) override
    {
        // The wait outlasts kViewerTrustMs by 100 ms, so the viewer counts as one that stayed
        // open. View then wipes the copy without showing the kOpenElsewhere message.
        std::this_thread::sleep_for(std::chrono::milliseconds(kViewerTrustMs + 100));
    }
    bool openUri(const std::string&) override { return false; }

    bool stays = true;
    std::string opened;
    std::string seen;
};

} // namespace

TEST_F(HandlerTest, ViewOpensAFreshCopyAndWipesItWhenTheViewerIsDone)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("view");
    makeFiles(folder, {"notes.txt"});
    {
        Handler encrypt;
        make(encrypt, CLSID_VELKCryptShellExt, {folder + "notes.txt"});
        chooseKeyRow(1);
        ASSERT_EQ(encrypt.invoke(0), S_OK);
    }
    m_boxes.shown.clear();
    // The encryption above opened the keys window too, so its trace is erased. The empty value
    // checked after the refused warning then proves that the warning comes before the key choice.
    keysWindowSeen.clear();
    RecordingViewer viewer;
    Handler view;
    make(view, CLSID_VELKDecryptShellExt, {folder + "notes.txt.velf"});

    EXPECT_EQ(view.invoke(1, &m_explorer), S_FALSE); // the warning answered No
    EXPECT_EQ(viewer.opened, "");
    EXPECT_EQ(keysWindowSeen, "");

    answer(kViewWarning, IDYES);
    chooseKeyRow(1);
    EXPECT_EQ(view.invoke(1, &m_explorer), S_OK);
    const std::string copy = viewer.opened;
    // The copy keeps the original name without ".velf", so a viewer can be chosen by the usual
    // extension.
    EXPECT_EQ(copy.substr(copy.rfind('/') + 1), "notes.txt");
    EXPECT_EQ(viewer.seen, "contents of notes.txt");
    EXPECT_FALSE(fileExists(copy));
    EXPECT_EQ(texts().size(), 2u); // the two warnings, nothing else

    // A viewer that hands the copy on and ends at once: the copy stays until the
    // user closes the message.
    viewer.stays = false;
    bool copyThereWhileAsked = false;
    // The earlier callback still supplies the answers, so the new one only looks at the message
    // and then passes it on. Dropping that call would leave the warning without its scripted Yes.
    auto previous = m_boxes.onShow;
    m_boxes.onShow = [&](const ShownMessage& m) {
        if (m.text.rfind(kOpenElsewhere, 0) == 0)
            copyThereWhileAsked = fileExists(viewer.opened);
        return previous(m);
    };
    chooseKeyRow(1);
    EXPECT_EQ(view.invoke(1, &m_explorer), S_OK);
    EXPECT_TRUE(copyThereWhileAsked);
    EXPECT_NE(viewer.opened, copy) << "a copy of its own for every View";
    EXPECT_EQ(m_boxes.shown.back().owner, &m_explorer);
    EXPECT_FALSE(fileExists(viewer.opened));
    EXPECT_TRUE(fileExists(folder + "notes.txt.velf"));
}

TEST_F(HandlerTest, ViewAndDecryptOfAFileThatIsNotEncryptedSayWhyInOneMessage)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("notvelf");
    writeFile(folder + "note.velf", "thirty bytes of plain old text");
    RecordingViewer viewer;
    answer(kViewWarning, IDYES);
    // Both questions are scripted with Yes on purpose: if either command offered to wipe the
    // source after its failure, the file would be lost and the content check after the loop would
    // fail.
    answer(kSourceWipeQuestion, IDYES);
    for (int command : {1, 0}) { // View, Decrypt
        SCOPED_TRACE(command ? "view" : "decrypt");
        m_boxes.shown.clear();
        Handler handler;
        make(handler, CLSID_VELKDecryptShellExt, {folder + "note.velf"});
        chooseKeyRow(1);
        EXPECT_EQ(handler.invoke(command, &m_explorer), S_FALSE);
        // View shows its warning before the error and Decrypt does not, so the two rounds differ
        // in their number of messages. The last one is the explanation in both.
        ASSERT_FALSE(m_boxes.shown.empty());
        EXPECT_EQ(m_boxes.shown.back().text,
                  "This file was not decrypted:\n\n" + folder + "note.velf: not an encrypted file");
        EXPECT_EQ(m_boxes.shown.back().owner, &m_explorer);
    }
    EXPECT_EQ(viewer.opened, "");
    EXPECT_EQ(readFile(folder + "note.velf"), "thirty bytes of plain old text");
    EXPECT_FALSE(fileExists(folder + "note"));
}

TEST_F(HandlerTest, EachObjectKeepsItsOwnSelection)
{
    const std::string folder = makeTempFolder("own");
    const std::vector<std::string> first = makeFiles(folder, {"first"});
    const std::vector<std::string> second = makeFiles(folder, {"second"});
    Handler a;
    Handler b;
    make(a, CLSID_VELKCryptShellExt, first);
    // The second selection is set before the first handler runs. If the handlers shared their
    // list, the wipe would hit "second" and leave "first".
    make(b, CLSID_VELKDecryptShellExt, second);
    answer(kWipeQuestion, IDYES);
    EXPECT_EQ(a.invoke(1), S_OK);
    EXPECT_FALSE(fileExists(first[0]));
    EXPECT_TRUE(fileExists(second[0]));
}

TEST_F(HandlerTest, ASecondCommandWhileOneRunsOnlyRaisesItsProgressWindow)
{
    useKeysFile(0x1a);
    const std::string folder = makeTempFolder("second");
    const std::vector<std::string> other = makeFiles(folder, {"other"});
    Handler first;
    Handler second;
    make(first, CLSID_VELKCryptShellExt, makeFiles(folder, {"first"}));
    make(second, CLSID_VELKCryptShellExt, other);
    answer(kWipeQuestion, IDYES);
    // Starts as a failure code that the command is not expected to return, so a callback that
    // never ran cannot pass for a refused command.
    HRESULT secondResult = E_FAIL;
    // The second command runs inside the first one's open keys window, on the same thread. The
    // click on Cancel must come after it: it ends the dialog, and without it the first invoke
    // would not return.
    m_modal.when<QDialog>([&](QDialog& keys) {
        secondResult = second.invoke(1);
        keys.findChild<QPushButton*>("Cancel_Butt")->click();
    });
    EXPECT_EQ(first.invoke(0), S_FALSE); // its keys window cancelled
    EXPECT_EQ(secondResult, S_FALSE) << "it did nothing";
    // The wipe question was scripted with Yes, so a second command that really ran would have
    // deleted this file.
    EXPECT_TRUE(fileExists(other[0]));
    EXPECT_TRUE(m_boxes.shown.empty());
}
