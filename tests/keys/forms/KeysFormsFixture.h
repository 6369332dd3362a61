#pragma once

// What the keys-window and wizard tests share: scripted services, the window's
// settings with a default keys file in a fresh folder, and helpers to build keys
// files and drive the two new-key steps.
#include "ModalDriver.h"
#include "keys/CursorPositionSource.h"
#include "keystore/KeyRandomSource.h"
#include "keystore/KeysFile.h"
#include "keys/Keys_Manag.h"
#include "keys/NewKey_Dialog.h"
#include "keys/NewKey_Dialog_2.h"
#include "tests/platform/launch/ScriptedLauncher.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace velk::test {

/// Cursor positions for the sampler: each read takes the next one, and the last
/// one stays once the path is used up.
class ScriptedCursorPosition final : public CursorPositionSource {
public:
    ScriptedCursorPosition() { setCursorPositionSource(this); }
    ~ScriptedCursorPosition() override { setCursorPositionSource(nullptr); }
    QPoint position() override
    {
        if (!path.empty()) {
            current = path.front();
            path.pop_front();
        }
        return current;
    }
    bool followsWholeScreen() override { return wholeScreen; }
    std::deque<QPoint> path;
    QPoint current{500, 400};
    bool wholeScreen = true;
};

/// The bytes mixed into new keys: zeros unless a test sets others, so that the
/// sampled material shows through unchanged.
class ScriptedKeyRandom final : public KeyRandomSource {
public:
    ScriptedKeyRandom() { setKeyRandomSource(this); }
    ~ScriptedKeyRandom() override { setKeyRandomSource(nullptr); }
    void fill(std::uint8_t* out, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = i < bytes.size() ? bytes[i] : 0;
    }
    std::vector<std::uint8_t> bytes;
};

/// Types text into a widget as key presses carrying the characters, also those
/// QTest's key tables do not know.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

inline KeyRecord makeKey(std::uint32_t id, const std::string& comment, std::uint32_t algorithm = 1,
                         std::uint8_t fill = 0x11)
{
    KeyRecord record{};
    record.KeyId = id;
    setFieldText(record.CreationDate, sizeof record.CreationDate, "Mon 01 03 2004 14:22");
    setFieldText(record.Comment, sizeof record.Comment, comment);
    record.Algorithm = algorithm;
    for (int i = 0; i < 24; ++i)
        record.KeyBytes[i] = static_cast<std::uint8_t>(fill + i);
    return record;
}

inline void writeKeys(const std::string& path, const std::vector<KeyRecord>& records)
{
    KeyStore store(records.begin(), records.end());
    ASSERT_EQ(SaveKeysFile(path, store), KeysFileOutcome::Saved);
}

/// The records of a keys file as a fresh reader sees them.
inline std::vector<KeyRecord> readKeysBack(const std::string& path)
{
    KeyStore store;
    std::uint32_t counter = 0;
    const KeysFileOutcome outcome = LoadKeysFile(path, store, counter);
    EXPECT_TRUE(outcome == KeysFileOutcome::Loaded || outcome == KeysFileOutcome::NoRecords);
    return {store.begin(), store.end()};
}

inline std::string comment(const KeyRecord& record)
{
    return fieldText(record.Comment, sizeof record.Comment);
}

/// Twelve distinct positions after the starting one.
inline std::deque<QPoint> twelveMoves()
{
    std::deque<QPoint> path;
    for (int i = 1; i <= 12; ++i)
        path.push_back(QPoint(100 + 7 * i, 50 + 3 * i));
    return path;
}

class KeysFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempFolder("keys");
        keysPath = folder + "keys.velk";
        settings = keysWindowSettingsFrom(defaultConfigRecord());
        settings.defaultKeysPath = keysPath;
    }

    void TearDown() override { form.reset(); }

    /// Creates the keys window and shows it with `settings`, which reads the default
    /// keys file.
    TKManag_Form& open()
    {
        if (!form)
            form = std::make_unique<TKManag_Form>(testServices());
        form->setSettings(settings);
        form->show();
        return *form;
    }

    template <typename T = QWidget>
    T* child(const char* name, QObject* parent = nullptr)
    {
        T* found = (parent ? parent : form.get())->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* name) { child<QPushButton>(name)->click(); }

    QTreeWidget* list() { return child<QTreeWidget>("KeyList"); }

    std::vector<std::string> rowIds()
    {
        std::vector<std::string> ids;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            ids.push_back(list()->topLevelItem(i)->text(0).toStdString());
        return ids;
    }

    void selectRow(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    /// Queues both wizard steps to end with OK and runs "Add a New Key".
    void addKey(const std::string& keyComment, bool des = false,
                const QString& typed = QStringLiteral("abcdefghijklmnopqrstuvwx"))
    {
        driver.when<TNewKeyDialog>([=, this](TNewKeyDialog& step1) {
            child<QLineEdit>("CommentField", &step1)->setText(QString::fromStdString(keyComment));
            child<QRadioButton>(des ? "n_opt_DES" : "n_opt_3DES", &step1)->setChecked(true);
            child<QPushButton>("OKBtn", &step1)->click();
        });
        driver.when<TNewKeyDlg2>([=, this](TNewKeyDlg2& step2) {
            mouse.path = twelveMoves();
            for (int tick = 0; tick < 12; ++tick)
                step2.Timer1Timer();
            typeText(child<QWidget>("Keyb_Field", &step2), typed);
            child<QPushButton>("OKBtn", &step2)->click();
        });
        click("New_Butt");
        EXPECT_TRUE(driver.done());
    }

    std::vector<ShownMessage>& messages() { return boxes.shown; }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const ShownMessage& m : boxes.shown)
            out.push_back(m.text);
        return out;
    }

    ScriptedMessageBox boxes;
    ScriptedFileDialogs dialogs;
    RecordingCursor cursor;
    ScriptedCursorPosition mouse;
    ScriptedKeyRandom random;
    ScriptedLauncher launcher;
    ModalDriver driver;
    std::string folder;
    std::string keysPath;
    KeysWindowSettings settings;
    std::unique_ptr<TKManag_Form> form;
};

} // namespace velk::test
