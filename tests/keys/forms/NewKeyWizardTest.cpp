// The two new-key steps: identifier and date rules of step 1, and the sampler,
// keyboard field and "OK" rule of step 2 with a scripted cursor.
#include "KeysFormsFixture.h"

#include "keys/MaskedKeyField.h"
#include "keystore/CreationDate.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

namespace velk::test {
namespace {

using KeysNewKeyWizardTest = KeysFormsTest;

TEST_F(KeysNewKeyWizardTest, CancellingStepOneKeepsTheNextIdentifier)
{
    // The counter is set before open(), so the form starts with it: the key offered next is then
    // one past 5, shown as 0x06.
    settings.keyIdCounter = 5;
    open();
    QString shownFirst, shownSecond;
    // The action must be queued before the click, because the click does not return until the
    // modal dialog it opens has been closed. The driver's poll then finds the dialog inside its
    // event loop and runs the lambda there.
    driver.when<TNewKeyDialog>([&](TNewKeyDialog& step1) {
        shownFirst = child<QLabel>("KeyInfoText", &step1)->text();
        child<QPushButton>("CancelBtn", &step1)->click();
    });
    click("New_Butt");
    // The step shows identifier 6, and cancelling leaves the pending record at 5. If it stayed at
    // 6, the second attempt would offer 0x07 and the comparison of the two labels below would
    // fail.
    EXPECT_EQ(form->pendingKey().KeyId, 5u);
    // The close box behaves like Cancel.
    driver.when<TNewKeyDialog>([&](TNewKeyDialog& step1) {
        shownSecond = child<QLabel>("KeyInfoText", &step1)->text();
        step1.close();
    });
    click("New_Butt");
    ASSERT_TRUE(driver.done());
    EXPECT_EQ(form->pendingKey().KeyId, 5u);
    EXPECT_EQ(fieldText(form->pendingKey().Comment, 259), "");

    EXPECT_TRUE(shownFirst.startsWith("KeyID: 0x06 \nCreation date: ")) << shownFirst.toStdString();
    EXPECT_EQ(shownFirst, shownSecond);
    EXPECT_TRUE(form->keyStore().empty());
    EXPECT_EQ(form->settings().keyIdCounter, 5u);

    // Only a key that is really added uses the number up: two cancelled attempts leave no gap, so
    // this one gets 6 and moves the counter from 5 to 6.
    addKey("six");
    ASSERT_EQ(form->keyStore().size(), 1u);
    EXPECT_EQ(form->keyStore()[0].KeyId, 6u);
    EXPECT_EQ(form->settings().keyIdCounter, 6u);
}

TEST_F(KeysNewKeyWizardTest, CancellingStepTwoAddsNothing)
{
    settings.keyIdCounter = 3;
    open();
    // Both actions are queued before the one click that starts the two steps. The driver runs them
    // strictly in order, and an action whose dialog type does not match stays at the front, so the
    // second waits until step 2 is the active modal dialog.
    driver.when<TNewKeyDialog>([&](TNewKeyDialog& step1) {
        child<QLineEdit>("CommentField", &step1)->setText("dropped");
        child<QPushButton>("OKBtn", &step1)->click();
    });
    driver.when<TNewKeyDlg2>([&](TNewKeyDlg2& step2) {
        // Twelve moves give twelve samples of two bytes, enough for all 24 key bytes. The slot is
        // called directly so that the test need not wait for the real timer. Cancel is thus
        // pressed with the mouse material complete, not at an untouched dialog.
        mouse.path = twelveMoves();
        for (int tick = 0; tick < 12; ++tick)
            step2.Timer1Timer();
        child<QPushButton>("CancelBtn", &step2)->click();
    });
    click("New_Butt");
    ASSERT_TRUE(driver.done());
    EXPECT_TRUE(form->keyStore().empty());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_FALSE(form->keyStoreModified());
    // Reaching step 2 is not enough to use up an identifier: the counter stays at 3 although step
    // 1 was accepted.
    EXPECT_EQ(form->settings().keyIdCounter, 3u);
}

// Two keys with one identifier in a file leave the second unusable: a new key takes
// the next identifier after the counter that neither the list nor the file on disk
// (which another window may have written since) gives to a key.
TEST_F(KeysNewKeyWizardTest, NewKeyTakesTheNextIdentifierNotInTheListOrTheFile)
{
    writeKeys(keysPath, {makeKey(1, "old one"), makeKey(2, "old two")});
    open();
    settings.keyIdCounter = 0; // as after "Reset IDs"
    form->setSettings(settings);
    // Written after open(), so the list holds 1 and 2 while only the file knows 4. From counter 0
    // the first new key passes over 1 and 2 and takes 3. The next one starts after 3, finds 4 in
    // the file and takes 5. The row of key 4 itself does not appear in the list.
    writeKeys(keysPath, {makeKey(1, "old one"), makeKey(2, "old two"), makeKey(4, "elsewhere")});
    addKey("new one");
    addKey("new two");
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"0x01", "0x02", "0x03", "0x05"}));
    EXPECT_EQ(form->settings().keyIdCounter, 5u);
}

TEST_F(KeysNewKeyWizardTest, StepOneOpensWithTheDefaultAlgorithmAndAnEmptyComment)
{
    // 0 selects DES and 1 selects 3DES; 5 stands for a value outside that pair, which must select
    // 3DES and be stored as 1, not as 5.
    for (const std::int32_t algorithm : {0, 1, 5}) {
        KeyRecord pending{};
        TNewKeyDialog step1(pending);
        step1.setDefaultAlgorithm(algorithm);
        // Set before show() to prove that showing the step clears the comment left from earlier
        // use.
        child<QLineEdit>("CommentField", &step1)->setText("left over");
        step1.show();
        EXPECT_EQ(step1.windowTitle(), "Add New Key   (STEP 1 of 2)");
        EXPECT_EQ(child<QRadioButton>("n_opt_DES", &step1)->isChecked(), algorithm == 0);
        EXPECT_EQ(child<QRadioButton>("n_opt_3DES", &step1)->isChecked(), algorithm != 0);
        EXPECT_EQ(child<QRadioButton>("n_opt_DES", &step1)->toolTip(), "Weaker but faster algorithm.");
        EXPECT_EQ(child<QRadioButton>("n_opt_3DES", &step1)->toolTip(),
                  "Stronger but slower algorithm. <Recommended>");
        EXPECT_TRUE(child<QLineEdit>("CommentField", &step1)->text().isEmpty());
        // Showing the step already writes the identifier and the date into the caller's record,
        // before OK is pressed. The record starts zeroed, so its identifier goes from 0 to 1.
        EXPECT_EQ(pending.KeyId, 1u);
        const std::string date = fieldText(pending.CreationDate, 25);
        EXPECT_TRUE(QRegularExpression("^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) \\d\\d \\d\\d \\d{4} \\d\\d:\\d\\d$")
                        .match(QString::fromStdString(date))
                        .hasMatch())
            << date;
        step1.OKBtnClick();
        EXPECT_EQ(pending.Algorithm, algorithm == 0 ? 0u : 1u);
    }
}

TEST_F(KeysNewKeyWizardTest, AltLetterThenEnterTakesTheLetteredChoice)
{
    KeyRecord pending{};
    TNewKeyDialog step1(pending);
    // Starting from 3DES makes the outcome telling: the stored 0 can only come from the Alt+D
    // choice, not from the preselection.
    step1.setDefaultAlgorithm(1);
    step1.show();
    // Qt matches Alt shortcuts only for the active window, so the step has to be active before the
    // key is sent.
    QApplication::setActiveWindow(&step1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&step1));
    // Enter at once after Alt+D: no time for a delayed click to land first.
    QTest::keyClick(&step1, Qt::Key_D, Qt::AltModifier);
    // Enter goes to whichever widget has the focus after the shortcut, as it would for a person,
    // and must both accept the step and keep the new choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(step1.result(), QDialog::Accepted);
    EXPECT_EQ(pending.Algorithm, 0u);
}

// The keys window hands its caller's default algorithm to the step it opens.
TEST_F(KeysNewKeyWizardTest, AddingAKeyPreselectsTheDefaultAlgorithmOfTheSettings)
{
    for (const std::int32_t algorithm : {0, 1}) {
        SCOPED_TRACE(algorithm);
        settings.defaultAlgorithm = algorithm;
        open();
        // For algorithm 1 the expected value is also false, so the comparison alone would pass if
        // the step never opened. The assertion on driver.done() below rules that out.
        bool desChecked = false;
        driver.when<TNewKeyDialog>([&](TNewKeyDialog& step1) {
            desChecked = child<QRadioButton>("n_opt_DES", &step1)->isChecked();
            child<QPushButton>("CancelBtn", &step1)->click();
        });
        click("New_Butt");
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(desChecked, algorithm == 0);
        form->hide();
    }
}

TEST_F(KeysNewKeyWizardTest, CreationDateIsEnglishWhateverTheLocale)
{
    // std::tm counts years from 1900 and months from 0, so year 104 and month 1 mean February
    // 2004. The expected text puts the day before the month; the second date changes the month
    // from 02 to 03 and the day stays 01.
    std::tm sunday{};
    sunday.tm_year = 104;
    sunday.tm_mon = 1;
    sunday.tm_mday = 1;
    sunday.tm_wday = 0;
    sunday.tm_hour = 9;
    sunday.tm_min = 5;
    EXPECT_EQ(formatCreationDate(sunday), "Sun 01 02 2004 09:05");
    std::tm monday = sunday;
    monday.tm_mon = 2;
    monday.tm_wday = 1;
    monday.tm_hour = 14;
    monday.tm_min = 22;
    EXPECT_EQ(formatCreationDate(monday), "Mon 01 03 2004 14:22");
}

TEST_F(KeysNewKeyWizardTest, LongCommentIsCutAtACharacterBoundary)
{
    // 200 two-byte letters make 400 bytes. The stored comment holds at most 258, which is 129
    // whole letters with none split. Plain ASCII of 300 characters is cut at the same 258 bytes.
    open();
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9"; // é, two bytes
    addKey(accents);
    ASSERT_EQ(form->keyStore().size(), 1u);
    const std::string stored = comment(form->keyStore()[0]);
    EXPECT_EQ(stored.size(), 258u);
    EXPECT_EQ(stored, accents.substr(0, 258));

    addKey(std::string(300, 'x'));
    EXPECT_EQ(comment(form->keyStore()[1]), std::string(258, 'x'));
}

TEST_F(KeysNewKeyWizardTest, DesKeyKeepsOnlyItsFirstEightBytes)
{
    open();
    addKey("des", /*des=*/true);
    addKey("3des", /*des=*/false);
    // Both references are taken after the second key is added, so that nothing is added to the
    // store while they are in use.
    const KeyRecord& des = form->keyStore()[0];
    const KeyRecord& triple = form->keyStore()[1];
    EXPECT_EQ(des.Algorithm, 0u);
    EXPECT_EQ(triple.Algorithm, 1u);
    EXPECT_EQ(list()->topLevelItem(0)->text(2), "DES");
    // A DES record uses bytes 0 to 7; the other 16 must be zero, not left over from the 24 bytes
    // that were sampled.
    for (int i = 8; i < 24; ++i)
        EXPECT_EQ(des.KeyBytes[i], 0) << i;
    EXPECT_EQ(std::memcmp(des.KeyBytes, triple.KeyBytes, 8), 0) << "same cursor path and text";
    // The pending record still holds the full 24 bytes of the key made last, which is the 3DES
    // one.
    EXPECT_EQ(std::memcmp(triple.KeyBytes, form->pendingKey().KeyBytes, 24), 0);
}

TEST_F(KeysNewKeyWizardTest, SystemGeneratorMakesKeysOfTheSameMovesAndTextDiffer)
{
    // Passing null takes out the source that makes the other tests repeatable. Both keys are then
    // made from the same moves and text, so a difference between them can only come from the
    // generator.
    setKeyRandomSource(nullptr);
    open();
    addKey("first");
    addKey("second");
    const KeyRecord& first = form->keyStore()[0];
    const KeyRecord& second = form->keyStore()[1];
    EXPECT_NE(std::memcmp(first.KeyBytes, second.KeyBytes, 24), 0);
    // Two keys may differ while one of them is blank, so the first is also compared with zeros.
    const std::uint8_t zeros[24] = {};
    EXPECT_NE(std::memcmp(first.KeyBytes, zeros, 24), 0);
}

// Step 2 on its own, shown without a modal loop; the test plays the timer.
class KeysSamplerTest : public KeysFormsTest {
protected:
    void SetUp() override
    {
        KeysFormsTest::SetUp();
        // The cursor position is set before the dialog is shown, so that it is the starting point
        // against which the first tick looks for movement. A test that leaves the cursor at (500,
        // 400) gets no mouse sample.
        mouse.current = QPoint(500, 400);
        step2 = std::make_unique<TNewKeyDlg2>(pending);
        step2->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the rest of the fixture is still set up.
        step2.reset();
        KeysFormsTest::TearDown();
    }
    // Plays the timer by calling its slot, so a test controls exactly how many samples are tried.
    // One tick adds at most one sample, which is two key bytes.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            step2->Timer1Timer();
    }
    void type(const QString& text) { typeText(field(), text); }
    MaskedKeyField* field() { return child<MaskedKeyField>("Keyb_Field", step2.get()); }
    QPushButton* ok() { return child<QPushButton>("OKBtn", step2.get()); }
    QProgressBar* bar(const char* name) { return child<QProgressBar>(name, step2.get()); }
    QString status(const char* name) { return child<QLabel>(name, step2.get())->text(); }
    QTimer* timer() { return child<QTimer>("Timer1", step2.get()); }

    // The dialog writes its samples into this record, so it is declared before the dialog: members
    // are destroyed in reverse order, and the record therefore outlives it.
    KeyRecord pending{};
    std::unique_ptr<TNewKeyDlg2> step2;
};

TEST_F(KeysSamplerTest, OpensWaitingWithTheSlowFirstTick)
{
    EXPECT_EQ(step2->windowTitle(), "Add New Key   (STEP 2 of 2)");
    EXPECT_EQ(status("Mouse_Status"), "Mouse Status: MOVE MOUSE or keep typing!");
    EXPECT_EQ(status("Keyb_Status"), "Keyboard Status: TYPE!");
    EXPECT_EQ(field()->toolTip(), "Type random characters");
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(timer()->isActive());
    // The first wait is 2000 ms, and the first tick shortens it to 300 ms whether or not the mouse
    // moved. Both bars run to 24, the number of key bytes.
    EXPECT_EQ(timer()->interval(), 2000);
    ticks(1);
    EXPECT_EQ(timer()->interval(), 300);
    EXPECT_EQ(bar("Mouse_ProgressBar")->maximum(), 24);
    EXPECT_EQ(bar("Keyb_ProgressBar")->maximum(), 24);
}

TEST_F(KeysSamplerTest, StillMouseAndNoFurtherKeysNeverEnableOk)
{
    // The cursor never leaves its starting point, so twenty ticks add nothing.
    ticks(20);
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 0);
    // A burst of typing between two ticks is one sample; then nothing moves.
    type(QString(24, 'k'));
    // However many keys fall between two ticks, they yield one sample, so the mouse bar stops at 2
    // of 24. The keyboard side is complete by then, and OK still stays off.
    ticks(100);
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 2);
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(status("Keyb_Status"), "Keyboard Status: Completed.");
}

TEST_F(KeysSamplerTest, KeyboardAloneFillsBothBars)
{
    // Typing at a person's pace: a key between ticks, on past the field's 24th
    // character (the dialog then takes the keys).
    for (int i = 0; i < 24 && !ok()->isEnabled(); ++i) {
        // The field is disabled once full and the focus may move, so each key is sent to the
        // current focus widget, or to the dialog itself if there is none. Each key and tick can
        // add two bytes to the mouse bar, which is full after twelve rounds; the keyboard bar
        // needs all 24.
        QWidget* focused = step2->focusWidget() ? step2->focusWidget() : step2.get();
        QTest::keyClick(focused, static_cast<Qt::Key>(Qt::Key_A + i % 26));
        ticks(1);
    }
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 24);
    EXPECT_EQ(status("Mouse_Status"), "Mouse Status: Completed.");
    EXPECT_EQ(bar("Keyb_ProgressBar")->value(), 24);
    EXPECT_TRUE(ok()->isEnabled());
    EXPECT_TRUE(child<QLabel>("Label1", step2.get())->text().contains("Keep typing"));
}

TEST_F(KeysSamplerTest, KeyTimingGivesTheIntervalsLowBytesAndMovementGoesFirst)
{
    // The argument is in nanoseconds, hence the factor 1000. The second key replaces the first
    // one's interval, so 0x12345 leaves no trace in the bytes.
    step2->keyPressedAt(0x12345 * 1000);      // 0x12345 us after the dialog opened
    step2->keyPressedAt((0x12345 + 0x0a0b) * 1000); // then 0x0a0b us later
    mouse.path = {QPoint(0x101, 0x202)};
    ticks(3); // movement, then the latest key interval, then nothing new
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 4);
    // The first tick prefers movement and stores the low bytes of 0x101 and 0x202. The second
    // stores the interval 0x0a0b with its low byte first, as 0x0b, 0x0a. The third finds nothing
    // new, so the bar stays at 4.
    const std::uint8_t expected[] = {0x01, 0x02, 0x0b, 0x0a};
    EXPECT_EQ(std::memcmp(pending.KeyBytes, expected, 4), 0);
}

TEST_F(KeysSamplerTest, InstructionSaysWhereMovementCounts)
{
    EXPECT_TRUE(child<QLabel>("Label1", step2.get())->text().contains("across the screen"));
    mouse.wholeScreen = false; // Wayland: only our own windows see the pointer
    // The instruction is chosen when the dialog is shown, so it has to be hidden and shown again
    // to take up the changed setting.
    step2->hide();
    step2->show();
    EXPECT_TRUE(child<QLabel>("Label1", step2.get())->text().contains("over this window"));
}

TEST_F(KeysSamplerTest, HorizontalMovementAloneCountsAndPositions256ApartGiveEqualBytes)
{
    // From (500, 400) the first step changes only x and counts, the repeated position does not,
    // and 757 counts again. Since 757 - 501 = 256, both samples have the same low bytes: movement
    // is judged on full positions, not on the bytes stored.
    mouse.path = {QPoint(501, 400), QPoint(501, 400), QPoint(757, 400)};
    ticks(3);
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 4);
    const std::uint8_t expected[] = {0xf5, 0x90, 0xf5, 0x90}; // 501 & 255, 400 & 255, twice
    EXPECT_EQ(std::memcmp(pending.KeyBytes, expected, 4), 0);
}

TEST_F(KeysSamplerTest, KeyBytesAreCursorLowBytesPlusCharacterCodes)
{
    // The positions include a negative one and several above 255, and some steps change just one
    // coordinate. Only low bytes are kept: -3 gives 0xfd and 300 gives 0x2c.
    const std::deque<QPoint> path = {{-3, 7},    {300, 7},   {300, 520}, {1, 2},
                                     {1, 3},     {1024, 3},  {77, 88},   {78, 88},
                                     {600, 601}, {602, 603}, {604, 605}, {255, 256}};
    mouse.path = path;
    // "é" is U+00E9 (0xE9), "Ж" U+0416 counts as 0x16, "€" U+20AC as 0xAC.
    const QString typed = QStringLiteral("A\u00e9\u0416\u20acbcdefghijklmnopqrstu");
    ASSERT_EQ(typed.size(), 24);
    ticks(12);
    EXPECT_EQ(status("Mouse_Status"), "Mouse Status: Completed.");
    // The twelfth sample stops the timer, but OK also needs the 24 characters, which are typed
    // only now.
    EXPECT_FALSE(timer()->isActive());
    EXPECT_FALSE(ok()->isEnabled());
    type(typed);
    ASSERT_TRUE(ok()->isEnabled());
    EXPECT_FALSE(field()->isEnabled());
    ok()->click();
    EXPECT_EQ(step2->result(), QDialog::Accepted);

    std::uint8_t expected[24];
    for (int i = 0; i < 12; ++i) {
        expected[2 * i] = static_cast<std::uint8_t>(path[i].x());
        expected[2 * i + 1] = static_cast<std::uint8_t>(path[i].y());
    }
    // The sum wraps at 256. For byte 0, -3 gives 0xfd, and adding 'A' (0x41) makes 0x13e, stored
    // as 0x3e. Character i goes to byte i, so each position's x and y get different characters.
    for (int i = 0; i < 24; ++i)
        expected[i] = static_cast<std::uint8_t>(expected[i] + (typed.at(i).unicode() & 0xff));
    EXPECT_EQ(std::memcmp(pending.KeyBytes, expected, 24), 0);
    EXPECT_EQ(field()->length(), 0) << "the typed material leaves the field";
}

TEST_F(KeysSamplerTest, GeneratorBytesAreMixedInAfterTheTypedCharacters)
{
    // Values that differ from byte to byte show that each generator byte lands at its own index.
    for (int i = 0; i < 24; ++i)
        random.bytes.push_back(static_cast<std::uint8_t>(0x5a + 13 * i));
    mouse.path = twelveMoves();
    ticks(12);
    type(QString(24, QChar(0xff)));
    ok()->click();
    for (int i = 0; i < 24; ++i) {
        const QPoint at = twelveMoves()[static_cast<std::size_t>(i / 2)];
        // Even bytes come from x and odd ones from y of move i / 2. The character is added first
        // and the generator byte XORed after; the order matters. A coordinate byte 0x10 plus 0xff
        // gives 0x0f, and with 0x5a that is 0x55, while XOR before adding would give 0x49.
        const auto sampled = static_cast<std::uint8_t>((i % 2 ? at.y() : at.x()) + 0xff);
        EXPECT_EQ(pending.KeyBytes[i], sampled ^ random.bytes[static_cast<std::size_t>(i)]) << i;
    }
}

TEST_F(KeysSamplerTest, TypingFirstWaitsForTheTwelfthSample)
{
    type(QString(24, 'z'));
    EXPECT_FALSE(field()->isEnabled());
    EXPECT_FALSE(ok()->isEnabled());
    mouse.path = twelveMoves();
    // The typing left a key interval waiting, but each tick takes just one sample and movement
    // goes first, so eleven ticks still leave the material one sample short.
    ticks(11);
    EXPECT_FALSE(ok()->isEnabled());
    ticks(1);
    EXPECT_TRUE(ok()->isEnabled());
}

TEST_F(KeysSamplerTest, KeysTypedOnAfterTheFieldLocksNeitherCancelNorAccept)
{
    step2->activateWindow();
    // The field must have the focus when it locks, since the test is about where the focus goes
    // from there.
    field()->setFocus();
    type(QString(24, 'r'));
    ASSERT_FALSE(field()->isEnabled());
    QWidget* focused = step2->focusWidget();
    ASSERT_NE(focused, nullptr);
    // Random typing may well go on past the 24th character.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_A})
        QTest::keyClick(focused, key);
    // QDialog::Rejected is also 0, so the result alone could not tell an open dialog from a
    // cancelled one; visibility settles it.
    EXPECT_TRUE(step2->isVisible());
    EXPECT_EQ(step2->result(), 0);

    mouse.path = twelveMoves();
    ticks(12);
    QTest::keyClick(step2->focusWidget(), Qt::Key_Return); // now "OK" takes it
    EXPECT_EQ(step2->result(), QDialog::Accepted);
}

TEST_F(KeysSamplerTest, KeyboardBarFollowsDeletionsAndTheFieldTakes24MaskedCharacters)
{
    type("abcde");
    EXPECT_EQ(bar("Keyb_ProgressBar")->value(), 5);
    EXPECT_EQ(field()->countText(), "5 of 24");
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::keyClick(field(), Qt::Key_Backspace);
    EXPECT_EQ(bar("Keyb_ProgressBar")->value(), 3);
    // After two deletions three characters remain, so 21 of these 40 fit and the rest are dropped
    // without effect on the count.
    type(QString(40, 'q'));
    EXPECT_EQ(field()->length(), 24);
    EXPECT_EQ(bar("Keyb_ProgressBar")->value(), 24);
    EXPECT_FALSE(field()->isEnabled());
    // Each bar shows its figure, so an empty one does not pass for a typing field.
    for (const char* name : {"Keyb_ProgressBar", "Mouse_ProgressBar"})
        EXPECT_TRUE(bar(name)->isTextVisible()) << name;
    EXPECT_EQ(bar("Keyb_ProgressBar")->text(), "100%");
    EXPECT_EQ(bar("Mouse_ProgressBar")->text(), "0%");
}

TEST_F(KeysSamplerTest, CancelAndCloseBoxStopTheSamplerAndKeepTheSamples)
{
    // Two samples are taken before cancelling. They stay in the caller's record: cancelling stops
    // the timer but does not wipe the bytes.
    mouse.path = {QPoint(1, 2), QPoint(3, 4)};
    ticks(2);
    child<QPushButton>("CancelBtn", step2.get())->click();
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(step2->result(), QDialog::Rejected);
    const std::uint8_t sampled[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(pending.KeyBytes, sampled, 4), 0);

    // A new showing starts over.
    step2->show();
    EXPECT_EQ(bar("Mouse_ProgressBar")->value(), 0);
    EXPECT_TRUE(field()->isEnabled());
    EXPECT_TRUE(timer()->isActive());
    // A dialog shown again goes through its opening state in full: empty bar, usable field and the
    // long first wait, not the 300 ms reached earlier.
    EXPECT_EQ(timer()->interval(), 2000);
    step2->close();
    EXPECT_FALSE(timer()->isActive());
    EXPECT_FALSE(step2->isVisible());
}

// Whatever an accessibility event carries, and what its object tells when asked
// right then, as a listener on the accessibility bus would read it.
std::vector<QString> g_heard;

// Installed as Qt's update handler, which is a plain function pointer and cannot capture, so what
// it gathers goes into a global. It notes the text each event carries, then asks the object for
// its name, value, description and full text at that moment, which would catch characters that the
// event itself leaves out.
void hear(QAccessibleEvent* event)
{
    switch (event->type()) {
    case QAccessible::TextInserted:
        g_heard.push_back(static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
        break;
    case QAccessible::TextRemoved:
        g_heard.push_back(static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved());
        break;
    case QAccessible::TextUpdated:
        g_heard.push_back(static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
        g_heard.push_back(static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved());
        break;
    case QAccessible::ValueChanged:
        g_heard.push_back(static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
        break;
    default:
        break;
    }
    // An event's object may have no accessible interface, and an interface may offer no text, so
    // both are checked before use.
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Value,
                                          QAccessible::Description})
            g_heard.push_back(iface->text(t));
        if (QAccessibleTextInterface* text = iface->textInterface())
            g_heard.push_back(text->text(0, text->characterCount()));
    }
}

TEST_F(KeysSamplerTest, TypedCharactersNeverReachAccessibilityTools)
{
    // Characters that no text of the dialog holds.
    const QString typed = QStringLiteral(
        "\u00c6\u00d8\u00c5\u00df\u00d0\u00de\u00e6\u00f8\u00e5\u00f0\u00fe\u00b6"
        "\u00a7\u00a4\u00a9\u00ae\u00b5\u00bf\u00a1\u00c7\u00e7\u00d1\u00f1\u00ff");
    ASSERT_EQ(typed.size(), 24);
    g_heard.clear();
    // Qt raises accessibility events only while a tool listens; the platform's
    // accessibility is switched on here as a screen reader switches it on.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    platform->setActive(true);
    QAccessible::installUpdateHandler(hear);
    // Twelve characters are typed, the twelfth is deleted, and typing resumes from index 11, so 11
    // + 13 = 24 fill the field. That covers insertion and removal, and the later OK covers the
    // clearing of the field.
    type(typed.left(12));
    const QString countAtTwelve =
        QAccessible::queryAccessibleInterface(field())->text(QAccessible::Value);
    QTest::keyClick(field(), Qt::Key_Backspace);
    type(typed.mid(11));
    mouse.path = twelveMoves();
    ticks(12);
    ok()->click();
    // The handler is removed and accessibility switched off before the checks, because a fatal
    // assertion returns from the test at once and would otherwise leave both on for later tests.
    QAccessible::installUpdateHandler(nullptr);
    platform->setActive(false);

    EXPECT_EQ(step2->result(), QDialog::Accepted);
    EXPECT_EQ(countAtTwelve, "12 of 24");
    // With nothing heard, the loop below would pass without checking anything.
    EXPECT_FALSE(g_heard.empty());
    for (const QString& heard : g_heard)
        for (const QChar c : typed)
            ASSERT_FALSE(heard.contains(c)) << "heard \"" << heard.toStdString() << "\"";
    // Beyond the events, the field offers no text interface at all, so a tool cannot read its
    // content by asking; its value gives only a count such as "12 of 24".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field())->textInterface(), nullptr);
}

} // namespace
} // namespace velk::test
