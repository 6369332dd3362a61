#pragma once

#include "KeysWindowSettings.h"
#include "keystore/KeyStore.h"
#include "keystore/KeysMerge.h"
#include "platform/secure/SecureObject.h"
#include "session/Services.h"

#include <string>
#include <vector>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNewKeyDialog;
class TNewKeyDlg2;

/// The keys window: reads a keys file into its KeyStore, adds and removes keys,
/// saves the file and hands the chosen key back to its caller (chosenKey(),
/// chosenKeysPath()), which makes it the key in use. It works from the settings its
/// caller gives it (setSettings) and writes none: the key counter it raises is read
/// back from settings(). Shown modally; the result is Accepted only when a key was
/// chosen.
///
/// Escape, "Cancel" and the title bar's close box ask before unsaved changes are
/// lost, and keep them unless told otherwise. A key becomes the key in use only
/// once it is in the keys file on disk: "OK use this one" offers to save first.
/// Saving keeps what other windows wrote to the file since this one read it.
class TKManag_Form : public QDialog {
    Q_OBJECT
public:
    /// Asks and reports through `services`.
    explicit TKManag_Form(const velk::Services& services, QWidget* parent = nullptr);
    ~TKManag_Form() override;

    /// What the next showing starts from; the counter also serves the window while shown.
    void setSettings(const velk::KeysWindowSettings& settings) { m_settings = settings; }
    /// The settings as the window left them: the key counter raised by reading and adding.
    const velk::KeysWindowSettings& settings() const { return m_settings; }

    /// Fresh state and the default keys file, read without a message when it is missing.
    /// When that file is the one the current key's settings name, its row is selected.
    void FormShow();
    /// Empties the list (the KeyStore stays until the next showing).
    void FormClose();
    void Read_ButtClick();
    /// Runs the two new-key steps and appends the key they produced.
    void New_ButtClick();
    void Rem_ButtClick();
    void Save_ButtClick();
    /// Chooses the selected row's key; also run by a double click on the list.
    void Ok_ButtClick();
    void Cancel_ButtClick();
    void Browse_KFileClick();
    void Help_ButtClick();
    void KeyListSelectItem();
    void KeyListMouseUp();

    /// Asks before unsaved changes are dropped (No is the default); true when there
    /// are none or the user lets them go.
    bool confirmDiscardChanges();

    const velk::KeyStore& keyStore() const { return m_keyStore; }
    bool keyStoreModified() const { return m_keyStoreModified; }
    const velk::KeyRecord& pendingKey() const { return m_pendingKey; }
    /// The key "OK use this one" took, and the keys file as the path field held it;
    /// wiped and emptied when the window shows again.
    const velk::KeyRecord& chosenKey() const { return *m_chosenKey; }
    const std::string& chosenKeysPath() const { return m_chosenKeysPath; }

    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Reads the keys file in Keys_Path; `quietWhenMissing` for the first read.
    void readKeys(bool quietWhenMissing, bool reportSuccess);
    void showAllRecords();
    /// Selects the row of the current key when Keys_Path names its keys file.
    void selectStoredCurrentKey();
    /// Empties the list; nothing is left to choose or remove.
    void clearRows();
    QTreeWidgetItem* appendRow(const velk::KeyRecord& record);
    /// The first KeyStore record with the selected row's identifier.
    velk::KeyStore::iterator findSelectedKey();
    void setChoiceEnabled(bool enabled);
    /// "Save changes" with its questions and messages; true once the file holds
    /// the window's keys. The list then shows the file as saved.
    bool saveKeys();
    /// Remembers the KeyStore as the keys file at `path` holds it, what a later
    /// save merges against.
    void rememberKeysAsRead(const std::string& path);
    /// Selects the row of the first record that is `key`, or `key` saved under the
    /// identifier `renumbered` gives it; false (nothing selected) when none is.
    bool selectKey(const velk::KeyRecord& key, const std::vector<velk::RenumberedKey>& renumbered);

    velk::Services m_services;
    velk::KeyStore m_keyStore;
    bool m_keyStoreModified = false;
    // The keys file's records as last read or saved here, and that file's
    // canonical path: a save keeps whatever others changed against it.
    velk::KeyStore m_keysAsRead;
    std::string m_keysAsReadPath;
    // The key the new-key steps build, in a locked page that core dumps leave out.
    velk::SecureObject<velk::KeyRecord> m_pendingKeyPage;
    velk::KeyRecord& m_pendingKey = *m_pendingKeyPage;
    velk::KeysWindowSettings m_settings;
    velk::SecureObject<velk::KeyRecord> m_chosenKey;
    std::string m_chosenKeysPath;

    TNewKeyDialog* m_newKeyStep1 = nullptr;
    TNewKeyDlg2* m_newKeyStep2 = nullptr;

    QPushButton* Read_Butt = nullptr;
    QPushButton* New_Butt = nullptr;
    QPushButton* Rem_Butt = nullptr;
    QPushButton* Save_Butt = nullptr;
    QPushButton* Ok_Butt = nullptr;
    QPushButton* Cancel_Butt = nullptr;
    QPushButton* Help_Butt = nullptr;
    QLineEdit* Keys_Path = nullptr;
    QPushButton* Browse_KFile = nullptr;
    QTreeWidget* KeyList = nullptr;
};
