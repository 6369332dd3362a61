// The keys window driven by object name with scripted message boxes, dialogs and
// launcher; every keys file is read back through the keys-file store.
#include "KeysFormsFixture.h"

#include "config/ConfigRecord.h"
#include "keystore/KeysFile.h"
#include "platform/ui/VisibleFocusStyle.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::test {
namespace {

using KeysWindowTest = KeysFormsTest;

// The fixture only names keysPath inside a new folder and writes nothing there, so open() meets a
// path without a file. That is how a new profile starts, and it must pass without a message.
// Pressing "Read Keys" on a missing file does report it, as the Missing case of the failed reads
// checks.
TEST_F(KeysWindowTest, OpensOnMissingDefaultFileSilentlyWithEmptyList)
{
    TKManag_Form& window = open();

    EXPECT_EQ(window.windowTitle(), "Keys Management");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_TRUE(window.keyStore().empty());
    EXPECT_EQ(child<QLineEdit>("Keys_Path")->text().toStdString(), keysPath);
    EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Rem_Butt")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Ok_Butt")->isDefault());
    // The busy pointer has to be taken back on this way out too, although the read found nothing.
    EXPECT_FALSE(cursor.busy);
}

TEST_F(KeysWindowTest, ListShowsColumnsAndRowsInFileOrder)
{
    // The identifiers 26, 1 and 256 are out of numeric order, so a sorted list would fail the row
    // check. They also cover the caption's form, hexadecimal with at least two digits: 0x1a, 0x01,
    // 0x100. Of the algorithm values, 0 must show as DES, and both 1 and the unusual 7 as 3DES.
    writeKeys(keysPath, {makeKey(0x1a, "first", 1), makeKey(1, "second", 0), makeKey(256, "third", 7)});
    open();

    ASSERT_TRUE(messages().empty());
    const QStringList headers = {"Key ID", "Creation date", "Algorithm", "Comments"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list()->headerItem()->text(c), headers[c]);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x1a", "0x01", "0x100"}));
    QTreeWidgetItem* first = list()->topLevelItem(0);
    EXPECT_EQ(first->text(1), "Mon 01 03 2004 14:22");
    EXPECT_EQ(first->textAlignment(1), int(Qt::AlignCenter));
    EXPECT_EQ(first->text(2), "3DES");
    EXPECT_EQ(list()->topLevelItem(1)->text(2), "DES");
    EXPECT_EQ(list()->topLevelItem(2)->text(2), "3DES");
    EXPECT_EQ(first->text(3), "first");
    // Reading raises the counter to the last record's identifier, not the largest.
    EXPECT_EQ(form->settings().keyIdCounter, 256u);
    // One pair means that opening the window read the file once and restored the pointer
    // afterwards.
    EXPECT_EQ(cursor.log, (std::vector<std::string>{"busy", "normal"}));
}

TEST_F(KeysWindowTest, ColumnsShowTheWholeDateAndEveryHeaderInThePlatformsFonts)
{
    // The largest 32-bit identifier gives the longest caption the ID column can get, ten
    // characters.
    KeyRecord widest = makeKey(0xffffffffu, "w", 1);
    setFieldText(widest.CreationDate, sizeof widest.CreationDate, "Wed 28 12 2026 23:58");
    writeKeys(keysPath, {widest});
    open();

    QStyleOptionViewItem option;
    // initFrom copies the list's font metrics and state into the option, so the delegate's size
    // hint below is measured for this widget and not for a default one.
    option.initFrom(list());
    // The least widths in pixels for identifier, date, algorithm and comment. They are floors: a
    // wider font may push a column past them, which is why the header and the cell are measured as
    // well.
    const int least[] = {80, 130, 60, 446};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const int width = list()->columnWidth(c);
        EXPECT_GE(width, least[c]);
        EXPECT_GE(width, list()->header()->sectionSizeHint(c)) << "the header is cut";
        // The width the view needs to draw the cell's text without eliding it.
        const QModelIndex cell = list()->model()->index(0, c);
        EXPECT_GE(width, list()->itemDelegate()->sizeHint(option, cell).width())
            << cell.data().toString().toStdString();
    }
    EXPECT_EQ(list()->headerItem()->textAlignment(1), int(Qt::AlignCenter));
    EXPECT_EQ(list()->headerItem()->textAlignment(2), int(Qt::AlignCenter));
    EXPECT_EQ(list()->topLevelItem(0)->textAlignment(2), int(Qt::AlignCenter));
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += list()->columnWidth(c);
    // With all four columns at their floors this asks for 80 + 130 + 60 + 446 = 716 pixels inside
    // the list, so widening a column means checking the window's width too.
    EXPECT_GE(list()->viewport()->width(), columns) << "every column shows without scrolling";
}

TEST_F(KeysWindowTest, FileWithoutRecordsThenAddAndSaveWritesOneRecord)
{
    // Saving an empty store gives a file with a header and no records. Opening it brings a notice,
    // unlike a missing file, which opens silently.
    writeKeys(keysPath, {});
    open();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "No keys stored on file.");
    EXPECT_EQ(messages()[0].caption, "VELK");
    EXPECT_EQ(messages()[0].icon(), MB_ICONINFORMATION);

    addKey("my first key");
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"0x01"}));
    EXPECT_TRUE(form->keyStoreModified());
    ASSERT_EQ(list()->selectedItems().size(), 1) << "the new key is one click from use";
    EXPECT_EQ(list()->selectedItems()[0]->text(0), "0x01");
    EXPECT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
    // The counter follows the identifier just given out, so the next key added here would become
    // 0x02.
    EXPECT_EQ(form->settings().keyIdCounter, 1u);

    boxes.answerNext(IDYES); // the file exists: overwrite
    click("Save_Butt");
    // Three messages so far: the notice from opening, the overwrite question and the success
    // report. The indexes below rely on that order.
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[1].text, "Key file already exists. Overwrite?");
    EXPECT_EQ(messages()[1].caption, "VELK");
    EXPECT_EQ(messages()[1].owner, nullptr);
    EXPECT_EQ(messages()[1].style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2))
        << "Enter must not replace a keys file";
    EXPECT_EQ(messages()[2].text, "SUCCESSFUL! All changes saved.");
    EXPECT_EQ(messages()[2].caption, "Keys Management");
    EXPECT_FALSE(form->keyStoreModified());

    const auto back = readKeysBack(keysPath);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].KeyId, 1u);
    EXPECT_EQ(comment(back[0]), "my first key");
    // The file is a 4-byte header followed by records of 320 bytes each, so one record makes 324
    // bytes.
    EXPECT_EQ(readFile(keysPath).size(), 4u + 320u);
}

// The same button is pressed twice on one path. The first save creates the file and so has nothing
// to ask; the second finds that file and must ask before it touches it.
TEST_F(KeysWindowTest, SaveToNewFileAsksNothingAndAnsweringNoKeepsTheOldFile)
{
    open();
    addKey("new");
    click("Save_Butt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "SUCCESSFUL! All changes saved.");
    ASSERT_EQ(readKeysBack(keysPath).size(), 1u);

    addKey("second");
    const std::string before = readFile(keysPath);
    click("Save_Butt"); // the script answers No
    EXPECT_EQ(messages().back().text, "Key file already exists. Overwrite?");
    EXPECT_EQ(readFile(keysPath), before);
    // A refused overwrite leaves the store marked as changed, because closing or reading again
    // must still warn about the second key.
    EXPECT_TRUE(form->keyStoreModified());
    EXPECT_FALSE(cursor.busy);
}

TEST_F(KeysWindowTest, ReadRemoveSaveRoundTrip)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b"), makeKey(3, "c")});
    open();
    // Opening has already read the file once without a word. The single message counted below
    // therefore comes from this explicit read, which does report success.
    click("Read_Butt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "SUCCESSFUL! All keys read.");
    EXPECT_EQ(messages()[0].caption, "Keys Management");
    EXPECT_EQ(messages()[0].icon(), MB_ICONINFORMATION);

    // Selecting a row is what enables the two buttons that act on a key; they go back to disabled
    // once the removal has left nothing selected.
    selectRow(1);
    EXPECT_TRUE(child<QPushButton>("Rem_Butt")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
    click("Rem_Butt"); // answered No
    EXPECT_EQ(messages().back().text, "WARNING: This operation cannot be undone! Are you sure?");
    EXPECT_EQ(messages().back().style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(rowIds().size(), 3u);

    boxes.answerNext(IDYES);
    click("Rem_Butt");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x01", "0x03"}));
    EXPECT_EQ(form->keyStore().size(), 2u);
    EXPECT_TRUE(form->keyStoreModified());
    EXPECT_EQ(readKeysBack(keysPath).size(), 3u) << "the file changes only with Save";

    // Nothing the user did not choose is left selected, not even after the view
    // has had its turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_FALSE(child<QPushButton>("Rem_Butt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
    const std::size_t shown = messages().size();
    // The handler is called directly because click() does nothing on a disabled button. It must
    // check the selection itself and leave the store alone.
    form->Rem_ButtClick();
    ASSERT_EQ(messages().size(), shown + 1);
    EXPECT_EQ(messages().back().text, "Error: no key selected.");
    EXPECT_EQ(form->keyStore().size(), 2u);

    boxes.answerNext(IDYES);
    click("Save_Butt");
    const auto back = readKeysBack(keysPath);
    // The survivors keep their order in the file: removing the middle one of a, b, c leaves a, c.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(comment(back[0]), "a");
    EXPECT_EQ(comment(back[1]), "c");
}

TEST_F(KeysWindowTest, RemovingTheLastRecordSavesAFourByteFile)
{
    writeKeys(keysPath, {makeKey(5, "only")});
    open();
    selectRow(0);
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    EXPECT_TRUE(form->keyStore().empty());
    boxes.answerNext(IDYES);
    click("Save_Butt");
    // The header holds the length of the whole file, itself included, so a file without records
    // says 4. The explicit length in the string constructor is needed, as the literal would
    // otherwise end at its first zero byte.
    EXPECT_EQ(readFile(keysPath), std::string("\x04\x00\x00\x00", 4));
}

TEST_F(KeysWindowTest, RemoveAndOkWithoutSelectionReportNoKeySelected)
{
    writeKeys(keysPath, {makeKey(1, "a")});
    open();
    // Nothing is selected, so both buttons are disabled and a click would not reach the handlers.
    // Calling them directly shows that each refuses by itself instead of relying on the button's
    // state.
    form->Rem_ButtClick();
    form->Ok_ButtClick();
    ASSERT_EQ(messages().size(), 2u);
    for (const ShownMessage& m : messages()) {
        EXPECT_EQ(m.text, "Error: no key selected.");
        EXPECT_EQ(m.caption, "Keys Management");
        EXPECT_EQ(m.icon(), MB_ICONERROR);
    }
    EXPECT_TRUE(form->isVisible());
}

TEST_F(KeysWindowTest, ChoosingAKeyHandsItOverAndEmptiesTheStore)
{
    // Algorithm 0 and key bytes counting up from 0x40 set this record apart from the other one,
    // whose bytes start at 0x11, so handing over the wrong record fails the byte comparison.
    const KeyRecord wanted = makeKey(0x22, "wanted", 0, 0x40);
    writeKeys(keysPath, {makeKey(0x21, "other"), wanted});
    // No record carries identifier 9, so opening selects no row and the choice below comes from
    // selectRow alone.
    settings.currentKeyId = 9;
    open();
    // The copy has the same bytes, so the selected key is already in the file that the path field
    // names. With a file lacking the key, "OK use this one" would first ask to save.
    const std::string edited = folder + "copy-of-keys.velk";
    writeFile(edited, readFile(keysPath));
    child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(edited));
    selectRow(1);
    click("Ok_Butt");

    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    // The whole record is compared, not just its identifier: the caller needs the key bytes,
    // algorithm, date and comment exactly as the file held them.
    EXPECT_EQ(std::memcmp(&form->chosenKey(), &wanted, sizeof wanted), 0);
    EXPECT_EQ(form->chosenKeysPath(), edited) << "the path field as it stood";
    // The caller makes it the key in use: the window holds no settings.
    EXPECT_TRUE(form->keyStore().empty());
    EXPECT_EQ(list()->topLevelItemCount(), 0) << "closing empties the list";
    EXPECT_TRUE(messages().empty());
}

// Opening the window selects the stored current key's row, so that "OK use this one"
// takes it at once; only in the keys file that the settings name for it.
TEST_F(KeysWindowTest, OpeningSelectsTheStoredCurrentKeyInItsOwnKeysFile)
{
    // Two records share 0x22, so the cases can show that the earlier one, row 1, is taken and not
    // row 2.
    writeKeys(keysPath, {makeKey(0x21, "other"), makeKey(0x22, "current", 0, 0x40),
                         makeKey(0x22, "same id later")});
    // This file also has a key 0x22. It makes the path matter: matching on the identifier alone
    // would select a row for a key that belongs to another file.
    const std::string otherFile = folder + "other.velk";
    writeKeys(otherFile, {makeKey(0x22, "elsewhere")});
    struct Case {
        std::uint32_t storedId;
        std::string storedPath;
        int selectedRow; // -1: none
    };
    // The window reads keysPath in all of these; only the stored identifier and path vary. The
    // folder name ends in a slash, so adding "./keys.velk" gives a different string for the same
    // file, and a plain comparison of the two strings would miss it.
    const Case cases[] = {
        {0x22, keysPath, 1},                         // the first record with the identifier
        {0x22, folder + "./keys.velk", 1},           // another spelling of the same file
        {0x22, otherFile, -1},                       // the same identifier in another file
        {0x22, folder + "missing.velk", -1},
        {0x99, keysPath, -1},                        // no longer in the file
        {0, keysPath, -1},                           // no current key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedPath + " " + std::to_string(c.storedId));
        settings.currentKeyId = c.storedId;
        settings.currentKeysPath = c.storedPath;
        // open() creates the window the first time only. After that it hands over the changed
        // settings and shows the same window again, which makes it read the file and pick the row
        // anew.
        open();
        const QList<QTreeWidgetItem*> selected = list()->selectedItems();
        if (c.selectedRow < 0) {
            EXPECT_TRUE(selected.isEmpty());
            EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
        } else {
            ASSERT_EQ(selected.size(), 1);
            EXPECT_EQ(list()->indexOfTopLevelItem(selected.front()), c.selectedRow);
            EXPECT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
        }
        // Without this the window would still be visible, and the show() of the next round would
        // have no effect.
        form->hide();
    }
    EXPECT_TRUE(messages().empty());

    // One click chooses it.
    settings.currentKeyId = 0x22;
    settings.currentKeysPath = keysPath;
    open();
    click("Ok_Butt");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(comment(form->chosenKey()), "current");
}

TEST_F(KeysWindowTest, DoubleClickOnARowChoosesItAndOnEmptyListReportsNoSelection)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
    open();
    QWidget* viewport = list()->viewport();
    // A point three pixels above the bottom of the viewport lies below the two rows, so the double
    // click meets no item.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 3));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Error: no key selected.");
    EXPECT_TRUE(form->isVisible());

    const QRect row = list()->visualItemRect(list()->topLevelItem(1));
    // A user's double click begins with an ordinary click, which selects the row. The double click
    // then takes the row that is already selected.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, row.center());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->chosenKey().KeyId, 2u);
}

TEST_F(KeysWindowTest, ReleasingTheMouseOverTheListWithNothingSelectedDisablesTheChoice)
{
    writeKeys(keysPath, {makeKey(1, "a")});
    open();
    selectRow(0);
    ASSERT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
    // Clearing the selection from code leaves the buttons enabled although nothing is selected.
    // The mouse release that follows, on the empty area, has to notice this and disable both.
    list()->clearSelection(); // unselecting enables, like selecting
    EXPECT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      QPoint(5, list()->viewport()->height() - 3));
    EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Rem_Butt")->isEnabled());
}

TEST_F(KeysWindowTest, PressingBesideTheRowsUnselectsAtOnce)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
    open();
    QWidget* viewport = list()->viewport();
    const QPoint empty(5, viewport->height() - 3);
    selectRow(0);
    ASSERT_TRUE(child<QPushButton>("Ok_Butt")->isEnabled());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("Rem_Butt")->isEnabled());

    // A double click there (first press, release, then the double click) reports
    // that nothing is selected, whatever was selected before.
    selectRow(1);
    // The first click already drops the selection made above, so the double click finds nothing to
    // choose. Exactly one message may result: the plain click must stay silent.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, empty);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Error: no key selected.");
    EXPECT_TRUE(form->isVisible());
    // An identifier of 0 in chosenKey() stands for "nothing chosen" throughout these tests.
    EXPECT_EQ(form->chosenKey().KeyId, 0u);
}

// Enter is "OK use this one" wherever the focus is; with nothing to choose it does
// nothing. A focused button never takes Enter over (it did for "Read Keys", which
// then dropped a new key unasked).
TEST_F(KeysWindowTest, EnterIsOnlyEverOkUseThisOne)
{
    writeKeys(keysPath, {makeKey(1, "a")});
    open();
    // A window that Enter wrongly opened is closed, so the test fails instead of waiting.
    QTimer closeStray;
    // The timer can fire only while events are processed, as in the loop of a modal dialog that
    // would otherwise wait for ever. The qualified QDialog::done runs the base version, so a
    // dialog's own override cannot ask a question and stay open.
    QObject::connect(&closeStray, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->QDialog::done(QDialog::Rejected);
    });
    closeStray.start(100);
    for (const char* name : {"Read_Butt", "New_Butt", "Rem_Butt", "Save_Butt", "Cancel_Butt",
                             "Help_Butt", "Browse_KFile"}) {
        SCOPED_TRACE(name);
        auto* button = child<QPushButton>(name);
        EXPECT_FALSE(button->autoDefault());
        EXPECT_FALSE(button->isDefault());
        // "Rem_Butt" is disabled while nothing is selected. A disabled button takes neither focus
        // nor keys, so without this line its round would pass without testing anything.
        button->setEnabled(true);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages().empty()) << messages().front().text;
    EXPECT_TRUE(dialogs.titles.empty());

    selectRow(0);
    // The focus is on "Read_Butt", yet Enter must go to the default button. With a row selected it
    // now chooses the key, where the same key press in the loop did nothing.
    QTest::keyClick(child<QPushButton>("Read_Butt"), Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->chosenKey().KeyId, 1u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(KeysWindowTest, TwoRecordsWithOneIdentifierActOnTheFirst)
{
    writeKeys(keysPath, {makeKey(7, "first seven", 1, 0x10), makeKey(7, "second seven", 1, 0x60)});
    open();

    // Removing the second row removes the first record, and the row that was selected.
    selectRow(1);
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    ASSERT_EQ(form->keyStore().size(), 1u);
    EXPECT_EQ(comment(form->keyStore()[0]), "second seven");
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(3), "first seven");

    // Choosing either row of a fresh read gives the first record.
    form->done(QDialog::Rejected);
    // The removal was not saved, so the file still holds both records, and showing the window
    // again reads them afresh.
    open();
    selectRow(1);
    click("Ok_Butt");
    EXPECT_EQ(comment(form->chosenKey()), "first seven");
}

TEST_F(KeysWindowTest, ChoosingAndRemovingGoByTheRowsIdentifierNotItsCaption)
{
    writeKeys(keysPath, {makeKey(1, "one"), makeKey(0x1234, "big")});
    open();
    // What the caption shows is for the eye only: it may be changed or cut.
    list()->topLevelItem(1)->setText(0, QStringLiteral("0x01"));
    selectRow(1);
    click("Ok_Butt");
    // Going by the altered caption "0x01" would have handed over the key "one".
    EXPECT_EQ(comment(form->chosenKey()), "big");

    form->done(QDialog::Rejected);
    open();
    // The opposite direction, for removal: the row of key 1 claims to be 0x1234. If the caption
    // counted, "big" would go and "one" would stay.
    list()->topLevelItem(0)->setText(0, QStringLiteral("0x1234"));
    selectRow(0);
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    ASSERT_EQ(form->keyStore().size(), 1u);
    EXPECT_EQ(comment(form->keyStore()[0]), "big");
}

TEST_F(KeysWindowTest, CancelWithChangesAsksAndNoKeepsTheWindowOpen)
{
    open();
    addKey("unsaved");
    click("Cancel_Butt"); // answered No
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              "Changes have been made to current keyfile since reading. Closing will result in "
              "losing them. Continue?");
    EXPECT_EQ(messages()[0].caption, "VELK");
    // The whole style is compared, so this question has no icon flag, unlike the overwrite and
    // removal questions.
    EXPECT_EQ(messages()[0].style, unsigned(MB_YESNO | MB_DEFBUTTON2)) << "Enter keeps the keys";
    EXPECT_TRUE(form->isVisible());

    boxes.answerNext(IDYES);
    QTest::keyClick(form.get(), Qt::Key_Escape); // Escape is "Cancel"
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);

    // The same window is shown again and reads keysPath, where no file was ever written. Its store
    // is empty and unchanged again, so the next Cancel has nothing to ask about.
    open();
    EXPECT_TRUE(form->keyStore().empty()) << "the added key is gone";
    click("Cancel_Butt");
    EXPECT_EQ(messages().size(), 2u) << "a second Cancel asks nothing";
    EXPECT_FALSE(form->isVisible());
}

TEST_F(KeysWindowTest, CloseBoxAsksLikeCancelAboutUnsavedChanges)
{
    open();
    // close() takes the route of the window's close box, not that of the Cancel button, so the
    // question about unsaved changes has to be guarded on this route as well.
    form->close();
    EXPECT_TRUE(messages().empty()) << "nothing to lose, nothing asked";
    EXPECT_FALSE(form->isVisible());

    open();
    addKey("unsaved");
    form->close(); // answered No
    ASSERT_EQ(messages().size(), 1u);
    // rfind with start position 0 can match at the very beginning only, which makes this a test
    // for the prefix.
    EXPECT_EQ(messages()[0].text.rfind("Changes have been made", 0), 0u);
    EXPECT_TRUE(messages()[0].defaultsToNo());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->keyStore().size(), 1u);

    boxes.answerNext(IDYES);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->chosenKey().KeyId, 0u);
}

// Every question answered as Enter would answer it.
int answerWithDefault(const ShownMessage& m)
{
    if (!(m.style & MB_YESNO))
        return IDOK;
    // A question whose default is the second button is answered No, such as overwriting a file or
    // dropping changes. The question whether to save a new key defaults to Yes, so Enter saves it.
    return m.defaultsToNo() ? IDNO : IDYES;
}

// A key that is in no keys file must not become the key in use: files encrypted
// under it could never be decrypted after the next start. Enter at every question
// saves it or keeps it in the window, never drops it.
TEST_F(KeysWindowTest, EnterAtEveryQuestionSavesANewKeyOrKeepsIt)
{
    // The callback answers by each box's own default, so no answers are queued in this test.
    boxes.onShow = answerWithDefault;
    open(); // a fresh profile: no keys file yet
    addKey("fresh");
    click("Ok_Butt");
    // The save question and the success report, with no overwrite question between them, because
    // the file does not exist yet.
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].text, "The selected key is not saved in the keys file\n" + keysPath
                                      + "\nand would be lost when VELK ends, with every file "
                                        "encrypted under it. Save the keys now?");
    // MB_DEFBUTTON2 is absent on purpose of the check: here Yes is the harmless answer, so Enter
    // must give it.
    EXPECT_EQ(messages()[0].style, unsigned(MB_ICONQUESTION | MB_YESNO));
    EXPECT_EQ(messages()[1].text, "SUCCESSFUL! All changes saved.");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    auto back = readKeysBack(keysPath);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(std::memcmp(&back[0], &form->chosenKey(), sizeof back[0]), 0);

    // Over an existing file Enter answers the overwrite question No: nothing is
    // saved, so nothing is chosen, and the key stays through every other way out.
    boxes.shown.clear();
    open();
    // The fixture's settings were not updated after the first round, but reading the file back
    // raises the counter to 1, so this key becomes 0x02 and not a second 0x01.
    addKey("second");
    click("Ok_Butt");
    // From here on each way out asks once and is answered No. With the two questions from "OK use
    // this one" that makes six: save, overwrite, read again, and one each for Cancel, Escape and
    // close.
    click("Read_Butt");
    click("Cancel_Butt");
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->close();
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "The selected key is not saved in the keys file\n" + keysPath
                               + "\nand would be lost when VELK ends, with every file encrypted "
                                 "under it. Save the keys now?",
                           "Key file already exists. Overwrite?",
                           "Changes have been made to current keyfile since reading. Reading "
                           "the keys again will result in losing them. Continue?",
                           "Changes have been made to current keyfile since reading. Closing "
                           "will result in losing them. Continue?",
                           "Changes have been made to current keyfile since reading. Closing "
                           "will result in losing them. Continue?",
                           "Changes have been made to current keyfile since reading. Closing "
                           "will result in losing them. Continue?"}));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->chosenKey().KeyId, 0u);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x01", "0x02"}));
    EXPECT_TRUE(form->keyStoreModified());
    EXPECT_EQ(readKeysBack(keysPath).size(), 1u);
}

// "OK use this one" asks to save first whenever closing would lose something or the
// key is not where the next start looks for it; No stays in the window.
TEST_F(KeysWindowTest, OkSavesFirstWhatTheKeysFileDoesNotHold)
{
    const std::string edited = folder + "elsewhere.velk";
    // `change` runs after the window has read a and b and brings about the state that must make OK
    // ask. `answer` is the reply to that question, `fileAfter` is what the file in the path field
    // then holds, and `chosen` tells whether the window closed with the key.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* question; // start of the question
        int answer;
        std::vector<std::string> fileAfter; // comments in the chosen file
        bool chosen;
    };
    const Case cases[] = {
        {"the path field names a file without the key",
         [&] { child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(edited)); },
         "The selected key is not saved", IDYES, {"a", "b"}, true},
        {"a removal is not saved yet",
         [&] {
             selectRow(0);
             boxes.answerNext(IDYES);
             click("Rem_Butt");
         },
         "The changes to the keys are not saved", IDYES, {"b"}, true},
        {"No stays in the window",
         [&] {
             selectRow(0);
             boxes.answerNext(IDYES);
             click("Rem_Butt");
         },
         "The changes to the keys are not saved", IDNO, {"a", "b"}, false},
        {"another window removed the key: the save says so and nothing is chosen",
         [&] { writeKeys(keysPath, {makeKey(1, "a")}); },
         "The selected key is not saved", IDYES, {"a"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the same two files: keysPath with a and b, and no file at
        // `edited`. Otherwise the result of one case would decide the next.
        writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
        ::unlink(edited.c_str());
        boxes.shown.clear();
        open();
        c.change();
        // The last row is "b" in all four cases: row 1 while both rows are listed, row 0 once "a"
        // has been removed. It is selected after the change because a removal leaves nothing
        // selected.
        selectRow(list()->topLevelItemCount() - 1); // "b"
        boxes.answerNext(c.answer);
        boxes.answerNext(IDYES); // overwrite
        click("Ok_Butt");
        // The question is searched for by its beginning and not by index, since two of the cases
        // put a removal question in front of it.
        const auto asked = std::find_if(messages().begin(), messages().end(), [&](const ShownMessage& m) {
            return m.text.rfind(c.question, 0) == 0;
        });
        ASSERT_NE(asked, messages().end());
        EXPECT_FALSE(asked->defaultsToNo());
        // One window serves all the cases, so its result is checked together with its visibility:
        // a result left from an earlier round would not by itself prove that this one closed.
        EXPECT_EQ(form->result() == QDialog::Accepted && !form->isVisible(), c.chosen);
        const std::string file = child<QLineEdit>("Keys_Path")->text().toStdString();
        std::vector<std::string> comments;
        for (const KeyRecord& r : readKeysBack(file))
            comments.push_back(comment(r));
        // In the last case the window still lists "b", but the file had lost it to the other
        // writer. The save does not put it back, so the file keeps only "a" and there is no saved
        // key to hand over.
        EXPECT_EQ(comments, c.fileAfter);
        if (c.chosen) {
            EXPECT_EQ(comment(form->chosenKey()), "b");
            EXPECT_EQ(form->chosenKeysPath(), file);
        } else {
            EXPECT_EQ(form->chosenKey().KeyId, 0u);
            // The window stayed open, so it is closed here without questions; the next open() can
            // then show it and read the file again.
            form->done(QDialog::Rejected);
        }
    }
}

// Two keys windows on one file (the program's and a context-menu command's): each
// save keeps what the other saved, and says so.
TEST_F(KeysWindowTest, TwoWindowsKeepEachOthersKeys)
{
    writeKeys(keysPath, {makeKey(1, "k1"), makeKey(2, "k2"), makeKey(3, "k3"), makeKey(4, "k4"),
                         makeKey(5, "k5")});
    settings.keyIdCounter = 5;
    open(); // window A
    std::unique_ptr<TKManag_Form> windowA;
    // The helpers act on `form`. Moving window A out leaves `form` empty, so the next open()
    // creates a second window, while A keeps the five keys it has read.
    std::swap(form, windowA);
    open(); // window B: adds a key, saves and uses it, removes key 1
    addKey("from B");
    selectRow(0);
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    boxes.answerNext(IDYES);
    click("Save_Butt");
    // B's list is now 2, 3, 4, 5, 6, so row 4 is the key that B has just added and saved.
    selectRow(4);
    click("Ok_Butt");
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->chosenKey().KeyId, 6u);
    // The helpers drive A again. B's window lives on in `windowA` until the test ends.
    std::swap(form, windowA);

    // A, still showing what it read, adds a key and removes key 3.
    addKey("from A");
    // A's own counter stands at 5 from its read, which would give 6. Adding a key therefore has to
    // take account of the file's present contents as well.
    EXPECT_EQ(rowIds().back(), "0x07") << "6 is in the file already";
    // A still lists 1, 2, 3, 4, 5, 7, since it has not seen B's changes. Row 2 is key 3.
    selectRow(2);
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    // This drops the removal question, so that the messages counted below belong to the save
    // alone: overwrite, what was merged, success.
    boxes.shown.clear();
    boxes.answerNext(IDYES);
    click("Save_Butt");

    std::vector<std::string> comments;
    std::vector<std::uint32_t> ids;
    for (const KeyRecord& r : readKeysBack(keysPath)) {
        comments.push_back(comment(r));
        ids.push_back(r.KeyId);
    }
    // B left 2, 3, 4, 5, 6 in the file. A's own changes are applied to that: 3 goes and 7 is added
    // at the end. Key 1 stays out although A still listed it, because A did not add it; its
    // absence from the file is B's removal.
    EXPECT_EQ(comments, (std::vector<std::string>{"k2", "k4", "k5", "from B", "from A"}));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 4, 5, 6, 7}));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x02", "0x04", "0x05", "0x06", "0x07"}))
        << "the list shows the file as saved";
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[1].text, "The keys file\n" + keysPath
                                      + "\nhad been changed elsewhere since this window read it. "
                                        "Both were kept:\n- keys added elsewhere, kept: 0x06\n"
                                        "- keys removed elsewhere, not put back: 0x01");
    EXPECT_EQ(messages()[1].icon(), MB_ICONINFORMATION);
    EXPECT_EQ(messages()[2].text, "SUCCESSFUL! All changes saved.");
    EXPECT_FALSE(form->keyStoreModified());
}

// Both windows number their new keys alike when neither has seen the other's: the
// second save gives its own new key the next free identifier and says so.
TEST_F(KeysWindowTest, ANewKeyWhoseIdentifierWasTakenMeanwhileIsRenumbered)
{
    writeKeys(keysPath, {makeKey(1, "k1")});
    open();
    addKey("mine"); // 0x02
    // This plays the other window: the file gains a different key 0x02 after "mine" got that
    // number, so the clash can be found only when saving.
    writeKeys(keysPath, {makeKey(1, "k1"), makeKey(2, "theirs")});
    boxes.answerNext(IDYES); // save first
    boxes.answerNext(IDYES); // overwrite
    click("Ok_Butt");
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(comment(form->chosenKey()), "mine");
    EXPECT_EQ(form->chosenKey().KeyId, 3u);
    // The counter moves on with the new number; at 2 it would offer 3 a second time.
    EXPECT_EQ(form->settings().keyIdCounter, 3u);
    const auto back = readKeysBack(keysPath);
    ASSERT_EQ(back.size(), 3u);
    // The file now holds k1, theirs, mine. The chosen record must equal the third one byte for
    // byte, new identifier included: handing over the old 0x02 would point the caller at the other
    // window's key.
    EXPECT_EQ(std::memcmp(&back[2], &form->chosenKey(), sizeof back[2]), 0);
    EXPECT_NE(std::find_if(messages().begin(), messages().end(), [](const ShownMessage& m) {
                  return m.text.find("- the new key 0x02 is saved as 0x03: the file already "
                                     "holds another key 0x02") != std::string::npos;
              }), messages().end());
}

TEST_F(KeysWindowTest, SaveLeavesADamagedKeysFileAsItIs)
{
    open();
    addKey("new");
    // The header says 0x144 = 324 bytes, which is right for one record, but the file has 4 + 330 =
    // 334. The mismatch marks it as damaged, although it could well contain a key.
    const std::string damaged = std::string("\x44\x01\x00\x00", 4) + std::string(330, 'k');
    writeFile(keysPath, damaged);
    boxes.answerNext(IDYES);
    click("Save_Butt");
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].text, "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!\nNothing was "
                                  "saved: the file may still hold keys.");
    EXPECT_EQ(messages()[1].icon(), MB_ICONERROR);
    EXPECT_EQ(readFile(keysPath), damaged);
    // The new key is still unsaved, so the window must go on treating it as something that could
    // be lost.
    EXPECT_TRUE(form->keyStoreModified());
}

struct FailedRead {
    const char* name;
    std::string bytes;       // file content; "missing" when no file
    bool missing;
    const char* text;        // expected message ("%s" = the path)
    const char* caption;
};

// Names the case in test listings instead of dumping its bytes (which hold pointers).
void PrintTo(const FailedRead& c, std::ostream* out)
{
    *out << c.name;
}

// Adds a parameter to the shared fixture; the test below runs once for each entry of the table
// that follows it.
class KeysWindowFailedReadTest : public KeysFormsTest,
                                 public ::testing::WithParamInterface<FailedRead> {};

TEST_P(KeysWindowFailedReadTest, ReportsAndLeavesStoreAndListEmpty)
{
    const FailedRead& c = GetParam();
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
    open();
    // A row is selected first, so that the failed read has both a list and a selection to clear
    // away.
    selectRow(0);
    const std::string bad = folder + "bad.velk";
    if (!c.missing)
        writeFile(bad, c.bytes);
    child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(bad));
    click("Read_Butt");

    ASSERT_EQ(messages().size(), 1u);
    std::string expected = c.text;
    // Only some messages name the file. Where the text contains the two characters "%s" the path
    // takes their place; the others are compared as they stand.
    if (const auto at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, bad);
    EXPECT_EQ(messages()[0].text, expected);
    EXPECT_EQ(messages()[0].caption, c.caption);
    EXPECT_EQ(messages()[0].icon(), MB_ICONERROR);
    EXPECT_TRUE(form->keyStore().empty());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_FALSE(cursor.busy);

    // Saving now into the first file keeps its keys: this window removed none of them.
    child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(keysPath));
    boxes.answerNext(IDYES);
    click("Save_Butt");
    // The window's store is empty at this point, yet both records survive. A save removes only
    // what the user removed in this window, so an empty list after a failed read does not count as
    // two removals.
    EXPECT_EQ(readKeysBack(keysPath).size(), 2u);
    EXPECT_EQ(messages().back().text, "SUCCESSFUL! All changes saved.");
}

// "abc" is shorter than the 4-byte header. In LengthMismatch the header bytes e8 03 00 00 read as
// 0x3e8 = 1000, while the file has 8 bytes. The two kinds of damage have different texts, and only
// the first names the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeysWindowFailedReadTest,
    ::testing::Values(
        FailedRead{"Missing", "", true, "Error reading keys. No file on media.", "Key Management"},
        FailedRead{"TooShort", "abc", false, "ERROR! KEYS FILE\n%s\nCORRUPTED! UNABLE TO USE IT!",
                   "VELK"},
        FailedRead{"LengthMismatch", std::string("\xe8\x03\x00\x00xxxx", 8), false,
                   "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!", "VELK"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FIFO (which would wait forever for a writer) and a well-formed file too big to
// read fail like a missing file, at once, and leave nothing of the old list behind.
TEST_F(KeysWindowTest, ReadOfAFifoOrAHugeFileFailsAtOnceAndEmptiesTheList)
{
    const std::string fifo = folder + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder + "huge.velk";
    // One record more than the limit. The length is consistent with the header and the record
    // size, so it is the limit and not a damage check that must refuse the file.
    const std::uint32_t size = 4 + 320 * (keysfile::kMaxRecords + 1);
    writeFile(huge, std::string(reinterpret_cast<const char*>(&size), 4));
    // truncate extends the file to its full length with zeros, so the records need not be written
    // out.
    ASSERT_EQ(truncate(huge.c_str(), size), 0);
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
    open();
    // An unhandled SIGALRM ends the process. The alarm(0) after the loop cancels it, or it would
    // strike a later test in the same binary.
    alarm(20); // a hang ends the test binary instead of stalling the run
    for (const std::string& path : {fifo, huge}) {
        SCOPED_TRACE(path);
        // The good file is read again in each round, so that there are two rows for the failing
        // read to remove.
        child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(keysPath));
        click("Read_Butt");
        ASSERT_EQ(list()->topLevelItemCount(), 2);
        boxes.shown.clear();

        child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(path));
        click("Read_Butt");
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].text, "Error reading keys. No file on media.");
        EXPECT_TRUE(form->keyStore().empty());
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_FALSE(cursor.busy);
    }
    alarm(0);
}

TEST_F(KeysWindowTest, CorruptDefaultFileIsReportedOnOpening)
{
    // Two bytes are too few for the header. A damaged default file is reported at once on opening,
    // whereas a missing one is passed over silently.
    writeFile(keysPath, "ab");
    open();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "ERROR! KEYS FILE\n" + keysPath + "\nCORRUPTED! UNABLE TO USE IT!");
    EXPECT_EQ(messages()[0].caption, "VELK");
}

TEST_F(KeysWindowTest, SaveThatCannotOpenTheFileReportsIt)
{
    open();
    addKey("k");
    // The folder does not exist, so neither does the file: no overwrite question comes up, and the
    // one message is the failure to open it.
    child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(folder + "no-such-dir/keys.velk"));
    click("Save_Butt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, "Error: unable to open file on media to save changes.");
    EXPECT_EQ(messages()[0].caption, "Key Management");
    EXPECT_EQ(messages()[0].icon(), MB_ICONERROR);
    EXPECT_TRUE(form->keyStoreModified());
    EXPECT_FALSE(cursor.busy);
}

TEST_F(KeysWindowTest, HomeRelativePathIsReadAndSaved)
{
    writeKeys(testHome() + "/home-keys.velk", {makeKey(3, "at home")});
    settings.defaultKeysPath = "~/home-keys.velk";
    open();
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x03"}));
    selectRow(0);
    click("Ok_Butt");
    // The "~" is resolved for reading and for the check that the key is saved, but the caller gets
    // the path as it was written in the settings.
    EXPECT_EQ(form->chosenKeysPath(), "~/home-keys.velk");
}

TEST_F(KeysWindowTest, PathTooLongForTheSettingsIsRefusedOnChoosing)
{
    writeKeys(keysPath, {makeKey(1, "a")});
    open();
    const std::string longPath = "/" + std::string(300, 'p');
    child<QLineEdit>("Keys_Path")->setText(QString::fromStdString(longPath));
    selectRow(0);
    click("Ok_Butt");
    // The long path names no file that holds the key, which would normally bring up the save
    // question. A single message shows that the length is checked before that.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, pathTooLongText(longPath));
    EXPECT_EQ(messages()[0].icon(), MB_ICONERROR);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->chosenKey().KeyId, 0u);
    EXPECT_EQ(form->chosenKeysPath(), "");
}

TEST_F(KeysWindowTest, BrowsePutsTheChosenFileIntoThePathWithoutReading)
{
    open();
    // The path comes from a save dialog, where the name of a file that does not exist yet can be
    // given. One answer is queued, so the second click below finds none and counts as cancelled.
    dialogs.nextSave.push_back(folder + "chosen.velk");
    click("Browse_KFile");
    EXPECT_EQ(child<QLineEdit>("Keys_Path")->text().toStdString(), folder + "chosen.velk");
    EXPECT_EQ(dialogs.filters, (std::vector<std::string>{""}));
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Keys storage file"}));
    click("Browse_KFile"); // cancelled: unchanged
    EXPECT_EQ(child<QLineEdit>("Keys_Path")->text().toStdString(), folder + "chosen.velk");
    EXPECT_TRUE(messages().empty());
}

TEST_F(KeysWindowTest, HelpWithoutHelpPagesShowsTheHelpErrorOwnedByTheWindow)
{
    open();
    click("Help_Butt");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text,
              "ERROR: Cannot find help file or no html viewer defined. Try installing Web Browser.");
    EXPECT_EQ(messages()[0].owner, form.get());
    // With no help page to show, nothing may be handed to the launcher.
    EXPECT_TRUE(launcher.documents.empty());
}

TEST_F(KeysWindowTest, FirstArrowSelectsTheRowTheFocusStandsOnAfterARemoval)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b"), makeKey(3, "c")});
    open();
    list()->setFocus(Qt::TabFocusReason);
    // Nothing selected yet: the first Down takes the first row, not the second.
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems().front()->text(0), "0x01");

    boxes.answerNext(IDYES);
    click("Rem_Butt");
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_FALSE(child<QPushButton>("Ok_Butt")->isEnabled());
    // Current and selected are separate here: after the removal a row has the focus, but none is
    // selected until the user moves.
    ASSERT_NE(list()->currentItem(), nullptr);
    EXPECT_EQ(list()->currentItem()->text(0), "0x02") << "the focus stays where the row was";
    // The rows are now 0x02 and 0x03 with the focus on 0x02. An ordinary Down would go to 0x03 and
    // skip a row the user never had selected, so this first press selects the focused row itself.
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems().front()->text(0), "0x02");
    QTest::keyClick(list(), Qt::Key_Down); // from then on the arrows move as usual
    EXPECT_EQ(list()->selectedItems().front()->text(0), "0x03");

    // Removing the last row leaves the focus on the new last one.
    boxes.answerNext(IDYES);
    click("Rem_Butt");
    EXPECT_EQ(list()->currentItem()->text(0), "0x02");
}

TEST_F(KeysWindowTest, FirstArrowAfterASaveSelectsTheRowTheFocusStoodOn)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b"), makeKey(3, "c"), makeKey(4, "d")});
    open();
    list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().front()->text(0), "0x02");
    boxes.answerNext(IDYES);
    click("Rem_Butt"); // the focus frame now stands on 0x03, nothing selected
    boxes.answerNext(IDYES); // overwrite
    // The list shows the file as saved, which must not lose the focused row: it has to stand on
    // 0x03 again, and not on the first row, for the Down below to select 0x03.
    click("Save_Butt");
    ASSERT_EQ(rowIds(), (std::vector<std::string>{"0x01", "0x03", "0x04"}));
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_EQ(list()->selectedItems().size(), 1);
    EXPECT_EQ(list()->selectedItems().front()->text(0), "0x03");
    // The removal has been saved and the file holds the key, so this closes without a question.
    click("Ok_Butt");
    EXPECT_EQ(comment(form->chosenKey()), "c") << "the key the user saw selected is made current";
}

TEST_F(KeysWindowTest, FocusedRowCarriesAFrameInTheHighlightColour)
{
    writeKeys(keysPath, {makeKey(1, "a"), makeKey(2, "b")});
    open();
    // setStyle does not take ownership, and this local object is destroyed before the fixture's
    // window. The list is therefore given back its default style at the end of the test.
    VisibleFocusStyle style(QStringLiteral("Fusion"));
    list()->setStyle(&style);
    list()->resize(400, 200);
    QApplication::setActiveWindow(form.get());
    // Styles commonly draw focus marks only after keyboard use. This attribute on the window tells
    // them that the focus was moved by the keyboard.
    form->setAttribute(Qt::WA_KeyboardFocusChange);
    list()->setFocus(Qt::TabFocusReason);
    // NoUpdate makes the row current without selecting it. A selected row would be filled with the
    // highlight colour, and the pixel checks would then pass without any frame.
    list()->setCurrentItem(list()->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    const QRect row = list()->visualItemRect(list()->topLevelItem(1));
    const QImage image = list()->viewport()->grab().toImage();
    const QColor highlight = list()->palette().color(QPalette::Active, QPalette::Highlight);
    // The frame runs along the row's left edge, also past the first column.
    const QColor edge = image.pixelColor(row.left() + 1, row.center().y());
    // This point is 20 pixels to the right of the first column and one below the row's top, so it
    // lies on the upper edge of the frame. A frame drawn around the first cell alone would not
    // reach it.
    const QColor pastFirstColumn = image.pixelColor(list()->columnWidth(0) + 20, row.top() + 1);
    EXPECT_EQ(edge, highlight);
    EXPECT_EQ(pastFirstColumn, highlight);
    list()->setStyle(nullptr);
}

} // namespace
} // namespace velk::test
