#include "Keys_Manag.h"

#include "NewKey_Dialog.h"
#include "NewKey_Dialog_2.h"
#include "config/ConfigRecord.h"
#include "platform/launch/HelpPage.h"
#include "StoreMessages.h"
#include "keystore/KeyStore.h"
#include "keystore/KeysFile.h"
#include "keystore/KeysFileLock.h"
#include "keystore/MergingSave.h"
#include "platform/paths/Paths.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/ImmediateMnemonics.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Two captions are in use, and the difference is part of what the user sees.
constexpr const char* kWindowCaption = "Keys Management";
constexpr const char* kErrorCaption = "Key Management";

// Where each row keeps its key's identifier.
constexpr int kKeyIdRole = Qt::UserRole;

// Whether two keys paths, as the settings and the path field hold them, name one file.
bool sameKeysFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    const std::string first = velk::expandHome(a);
    const std::string second = velk::expandHome(b);
    struct stat one{};
    struct stat two{};
    if (::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &two) == 0)
        return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
    return first == second;
}

QPushButton* makeButton(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The identifiers of a keys file on disk; none when it cannot be read.
std::vector<std::uint32_t> idsInFile(const std::string& path)
{
    velk::KeyStore store;
    std::uint32_t ignored = 0;
    velk::LoadKeysFile(path, store, ignored);
    std::vector<std::uint32_t> ids;
    for (const velk::KeyRecord& r : store)
        ids.push_back(r.KeyId);
    velk::FreeKeyStore(store);
    return ids;
}

// Whether the keys file on disk holds `key` where a later lookup by identifier
// finds it: only such a key may become the key in use.
bool keyIsSaved(const std::string& path, const velk::KeyRecord& key)
{
    velk::SecureObject<velk::KeyRecord> found;
    return velk::FindKeyInFile(path, key.KeyId, *found) == velk::KeysFileOutcome::Found
           && velk::sameKey(*found, key);
}

std::string idList(const std::vector<std::uint32_t>& ids)
{
    std::string text;
    for (const std::uint32_t id : ids)
        text += (text.empty() ? "" : ", ") + velk::formatKeyId(id);
    return text;
}

// What a save kept of other windows' changes, in the words the user needs to find
// their keys again.
std::string mergeReport(const std::string& path, const velk::KeysMerge& merge)
{
    std::string text = "The keys file\n" + path
                       + "\nhad been changed elsewhere since this window read it. Both were kept:";
    if (!merge.keptFromFile.empty())
        text += "\n- keys added elsewhere, kept: " + idList(merge.keptFromFile);
    if (!merge.removedInFile.empty())
        text += "\n- keys removed elsewhere, not put back: " + idList(merge.removedInFile);
    for (const velk::RenumberedKey& r : merge.renumbered)
        text += "\n- the new key " + velk::formatKeyId(r.from) + " is saved as "
                + velk::formatKeyId(r.to) + ": the file already holds another key "
                + velk::formatKeyId(r.from);
    return text;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::stat(velk::expandHome(path).c_str(), &st) == 0;
}

// The widest text each column must show whole: its header, or the widest value it
// can hold. A creation date always has this shape ("%a %d %m %Y %H:%M", English
// day names), and "W" and "0" are the widest letter and digit of common fonts.
constexpr const char* kWidestContent[] = {"0xffffffff", "Wed 00 00 0000 00:00", "3DES", ""};

// The least width of each column; a column grows until its header and its widest
// value fit in the fonts in use.
constexpr int kMinimumWidths[] = {80, 130, 60, 446};

void sizeColumns(QTreeWidget* list)
{
    const QFontMetrics metrics(list->font());
    // The item view draws a cell's text inside the focus frame's margins.
    const int cellMargins =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int c = 0; c < list->columnCount(); ++c) {
        const int content = metrics.horizontalAdvance(QString::fromLatin1(kWidestContent[c]))
                            + cellMargins + metrics.averageCharWidth();
        const int header = list->header()->sectionSizeHint(c);
        list->setColumnWidth(c, std::max({kMinimumWidths[c], content, header}));
    }
}

} // namespace

TKManag_Form::TKManag_Form(const velk::Services& services, QWidget* parent)
    : QDialog(parent), m_services(services)
{
    // FormCreate
    setObjectName(QStringLiteral("KManag_Form"));
    setWindowTitle(QString::fromLatin1(kWindowCaption));

    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    actions->setObjectName(QStringLiteral("Actions"));
    Read_Butt = makeButton("Read_Butt", "&Read Keys", actions);
    New_Butt = makeButton("New_Butt", "&Add a New Key", actions);
    Rem_Butt = makeButton("Rem_Butt", "Re&move key", actions);
    Save_Butt = makeButton("Save_Butt", "&Save changes", actions);
    Ok_Butt = makeButton("Ok_Butt", "&OK use this one", actions);
    Ok_Butt->setDefault(true);
    Cancel_Butt = makeButton("Cancel_Butt", "&Cancel", actions);
    Help_Butt = makeButton("Help_Butt", "&Help", actions);
    auto* actionsLayout = new QHBoxLayout(actions);
    for (QPushButton* b : {Read_Butt, New_Butt, Rem_Butt, Save_Butt, Ok_Butt, Cancel_Butt, Help_Butt})
        actionsLayout->addWidget(b);
    Rem_Butt->setEnabled(false);
    Ok_Butt->setEnabled(false);

    auto* pathLabel = new QLabel(QStringLiteral("Keys storage file &path: "), this);
    Keys_Path = new QLineEdit(this);
    Keys_Path->setObjectName(QStringLiteral("Keys_Path"));
    pathLabel->setBuddy(Keys_Path);
    Browse_KFile = makeButton("Browse_KFile", "&Browse", this);
    // Qt would make a focused button the default while "OK use this one" is
    // disabled: Enter would then re-read the file over unsaved keys.
    for (QPushButton* b : {Read_Butt, New_Butt, Rem_Butt, Save_Butt, Cancel_Butt, Help_Butt, Browse_KFile})
        b->setAutoDefault(false);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(Keys_Path, 1);
    pathRow->addWidget(Browse_KFile);

    KeyList = new QTreeWidget(this);
    KeyList->setObjectName(QStringLiteral("KeyList"));
    KeyList->setAccessibleName(QStringLiteral("Keys in the keys file"));
    KeyList->setColumnCount(4);
    KeyList->setHeaderLabels({QStringLiteral("Key ID"), QStringLiteral("Creation date"),
                              QStringLiteral("Algorithm"), QStringLiteral("Comments")});
    KeyList->header()->setStretchLastSection(false);
    KeyList->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    KeyList->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    sizeColumns(KeyList);
    KeyList->setRootIsDecorated(false);
    KeyList->setItemsExpandable(false);
    KeyList->setSelectionMode(QAbstractItemView::SingleSelection);
    KeyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    KeyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KeyList->setSortingEnabled(false);
    // The focus frame marks the whole row the arrow keys stand on.
    KeyList->setAllColumnsShowFocus(true);
    KeyList->installEventFilter(this);
    // The chosen row stays marked while the focus is elsewhere.
    QPalette palette = KeyList->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    KeyList->setPalette(palette);
    KeyList->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(actions);
    layout->addLayout(pathRow);
    layout->addWidget(KeyList, 1);
    int listWidth = 2 * KeyList->frameWidth();
    for (int c = 0; c < KeyList->columnCount(); ++c)
        listWidth += KeyList->columnWidth(c);
    const QMargins margins = layout->contentsMargins();
    resize(std::max({760, listWidth + margins.left() + margins.right(),
                     actions->sizeHint().width() + margins.left() + margins.right()}),
           420);

    m_newKeyStep1 = new TNewKeyDialog(m_pendingKey, this);
    m_newKeyStep2 = new TNewKeyDlg2(m_pendingKey, this);

    connect(Read_Butt, &QPushButton::clicked, this, [this] { Read_ButtClick(); });
    connect(New_Butt, &QPushButton::clicked, this, [this] { New_ButtClick(); });
    connect(Rem_Butt, &QPushButton::clicked, this, [this] { Rem_ButtClick(); });
    connect(Save_Butt, &QPushButton::clicked, this, [this] { Save_ButtClick(); });
    connect(Ok_Butt, &QPushButton::clicked, this, [this] { Ok_ButtClick(); });
    connect(Cancel_Butt, &QPushButton::clicked, this, [this] { Cancel_ButtClick(); });
    connect(Browse_KFile, &QPushButton::clicked, this, [this] { Browse_KFileClick(); });
    connect(Help_Butt, &QPushButton::clicked, this, [this] { Help_ButtClick(); });
    connect(KeyList, &QTreeWidget::itemSelectionChanged, this, [this] { KeyListSelectItem(); });
    velk::clickButtonsAtOnceOnMnemonic(this);
}

TKManag_Form::~TKManag_Form()
{
    velk::FreeKeyStore(m_keyStore);
    velk::FreeKeyStore(m_keysAsRead);
    velk::secureZeroObject(m_pendingKey);
    velk::secureZeroObject(*m_chosenKey);
}

void TKManag_Form::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TKManag_Form::closeEvent(QCloseEvent* event)
{
    // The close box may drop unsaved keys as "Cancel" would: it asks the same.
    if (isVisible() && !confirmDiscardChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    if (isVisible())
        done(QDialog::Rejected);
}

void TKManag_Form::reject() { Cancel_ButtClick(); }

void TKManag_Form::done(int result)
{
    FormClose();
    QDialog::done(result);
}

bool TKManag_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KeyList && event->type() == QEvent::KeyPress
        && KeyList->selectedItems().isEmpty() && KeyList->currentItem()) {
        // With nothing selected, the first arrow key selects the row the focus
        // frame stands on instead of moving past it to a row the user never saw.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
            || key == Qt::Key_PageDown) {
            KeyList->currentItem()->setSelected(true);
            return true;
        }
    }
    if (watched == KeyList->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            Ok_ButtClick();
            return true;
        }
        // A press beside the rows unselects at once, as a report list does; Qt would
        // only do it after the release. So at the release the selection is final.
        if (event->type() == QEvent::MouseButtonPress
            && !KeyList->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid())
            KeyList->clearSelection();
        if (event->type() == QEvent::MouseButtonRelease)
            KeyListMouseUp();
    }
    return QDialog::eventFilter(watched, event);
}

void TKManag_Form::setChoiceEnabled(bool enabled)
{
    Ok_Butt->setEnabled(enabled);
    Rem_Butt->setEnabled(enabled);
}

void TKManag_Form::FormShow()
{
    setChoiceEnabled(false);
    velk::FreeKeyStore(m_keyStore);
    velk::FreeKeyStore(m_keysAsRead);
    m_keysAsReadPath.clear();
    m_keyStoreModified = false;
    velk::secureZeroObject(*m_chosenKey);
    m_chosenKeysPath.clear();
    Keys_Path->setText(QString::fromStdString(m_settings.defaultKeysPath));
    readKeys(/*quietWhenMissing=*/true, /*reportSuccess=*/false);
    selectStoredCurrentKey();
}

void TKManag_Form::selectStoredCurrentKey()
{
    const std::uint32_t id = m_settings.currentKeyId;
    if (id == 0 || m_keyStore.empty())
        return;
    if (!sameKeysFile(m_settings.currentKeysPath, Keys_Path->text().toStdString()))
        return; // an equal identifier in another file is another key
    // The first record with the identifier, as choosing reads it back.
    const auto found = std::find_if(m_keyStore.begin(), m_keyStore.end(),
                                    [id](const velk::KeyRecord& r) { return r.KeyId == id; });
    if (found == m_keyStore.end())
        return;
    QTreeWidgetItem* row = KeyList->topLevelItem(static_cast<int>(found - m_keyStore.begin()));
    KeyList->setCurrentItem(row);
    KeyList->scrollToItem(row);
}

void TKManag_Form::readKeys(bool quietWhenMissing, bool reportSuccess)
{
    const std::string path = Keys_Path->text().toStdString();
    velk::FreeKeyStore(m_keyStore);
    m_services.setBusyCursor();
    const velk::KeysFileOutcome outcome =
        velk::LoadKeysFile(path, m_keyStore, m_settings.keyIdCounter);
    // Whatever the window held is gone now; what it holds is what the file held.
    m_keyStoreModified = false;
    rememberKeysAsRead(outcome == velk::KeysFileOutcome::Loaded
                               || outcome == velk::KeysFileOutcome::NoRecords
                           ? path
                           : std::string());
    switch (outcome) {
    case velk::KeysFileOutcome::Loaded:
        showAllRecords();
        m_services.setNormalCursor();
        if (reportSuccess)
            m_services.showMessage(this, "SUCCESSFUL! All keys read.", kWindowCaption,
                              velk::MB_ICONINFORMATION);
        return;
    case velk::KeysFileOutcome::NoRecords:
        clearRows();
        m_services.setNormalCursor();
        m_services.showMessage(this, "No keys stored on file.", velk::kAppTitle, velk::MB_ICONINFORMATION);
        return;
    default:
        break;
    }
    // A failed read leaves the KeyStore empty; the list follows it, so no row can
    // be chosen that is no longer there.
    clearRows();
    m_services.setNormalCursor();
    if (outcome == velk::KeysFileOutcome::CannotOpen) {
        if (!quietWhenMissing)
            m_services.showMessage(this, "Error reading keys. No file on media.", kErrorCaption,
                              velk::MB_ICONERROR);
        return;
    }
    velk::reportKeysFileCorruption(*m_services.messages, this, outcome, path);
}

void TKManag_Form::showAllRecords()
{
    clearRows();
    for (const velk::KeyRecord& record : m_keyStore)
        appendRow(record);
}

void TKManag_Form::clearRows()
{
    {
        // Clearing a selection counts as a change of it, which would enable the
        // choice; with no rows left nothing can be chosen.
        const QSignalBlocker quiet(KeyList);
        KeyList->clear();
    }
    setChoiceEnabled(false);
}

QTreeWidgetItem* TKManag_Form::appendRow(const velk::KeyRecord& record)
{
    auto* item = new QTreeWidgetItem(KeyList);
    item->setText(0, QString::fromStdString(velk::formatKeyId(record.KeyId)));
    // The caption is for the eye; choosing and removing read the identifier here.
    item->setData(0, kKeyIdRole, QVariant::fromValue<uint>(record.KeyId));
    item->setText(1, QString::fromStdString(
                         velk::fieldText(record.CreationDate, sizeof record.CreationDate)));
    item->setText(2, QString::fromLatin1(velk::algorithmName(record.Algorithm)));
    item->setText(3, QString::fromStdString(velk::fieldText(record.Comment, sizeof record.Comment)));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    return item;
}

void TKManag_Form::FormClose() { clearRows(); }

void TKManag_Form::rememberKeysAsRead(const std::string& path)
{
    velk::FreeKeyStore(m_keysAsRead);
    m_keysAsReadPath.clear();
    // A file that could not be read was read as nothing: every key found there
    // when saving is someone else's.
    if (path.empty())
        return;
    m_keysAsRead = m_keyStore;
    m_keysAsReadPath = velk::canonicalKeysPath(path);
}

void TKManag_Form::Read_ButtClick()
{
    if (m_keyStoreModified
        && m_services.showMessage(this,
                             "Changes have been made to current keyfile since reading. Reading "
                             "the keys again will result in losing them. Continue?",
                             velk::kAppTitle, velk::MB_YESNO | velk::MB_DEFBUTTON2)
               != velk::IDYES)
        return;
    readKeys(/*quietWhenMissing=*/false, /*reportSuccess=*/true);
}

void TKManag_Form::New_ButtClick()
{
    // The next identifier after the counter that neither this list nor the file
    // (which another window may have written since) already gives to a key; the
    // first step adds 1 to what it is handed.
    std::vector<std::uint32_t> used = idsInFile(Keys_Path->text().toStdString());
    for (const velk::KeyRecord& r : m_keyStore)
        used.push_back(r.KeyId);
    m_pendingKey.KeyId = velk::nextFreeKeyId(m_settings.keyIdCounter, used) - 1;
    m_newKeyStep1->setDefaultAlgorithm(m_settings.defaultAlgorithm);
    if (m_newKeyStep1->exec() != QDialog::Accepted)
        return;
    if (m_newKeyStep2->exec() != QDialog::Accepted)
        return;

    velk::KeyRecord record{};
    record.KeyId = m_pendingKey.KeyId;
    if (record.KeyId > m_settings.keyIdCounter)
        m_settings.keyIdCounter = record.KeyId;
    record.Algorithm = m_pendingKey.Algorithm;
    // A DES key is bytes 0-7; the rest of its field stays zero.
    std::memcpy(record.KeyBytes, m_pendingKey.KeyBytes, record.Algorithm != 0 ? 24 : 8);
    velk::setFieldText(record.CreationDate, sizeof record.CreationDate,
                       velk::fieldText(m_pendingKey.CreationDate, sizeof m_pendingKey.CreationDate));
    velk::setFieldText(record.Comment, sizeof record.Comment,
                       velk::fieldText(m_pendingKey.Comment, sizeof m_pendingKey.Comment));
    m_keyStore.push_back(record);
    velk::secureZeroObject(record);

    // The new key is selected, so that "OK use this one" takes it at once.
    QTreeWidgetItem* row = appendRow(m_keyStore.back());
    KeyList->setCurrentItem(row);
    KeyList->scrollToItem(row);
    m_keyStoreModified = true;
}

velk::KeyStore::iterator TKManag_Form::findSelectedKey()
{
    const QList<QTreeWidgetItem*> selected = KeyList->selectedItems();
    const std::uint32_t id = selected.front()->data(0, kKeyIdRole).toUInt();
    return std::find_if(m_keyStore.begin(), m_keyStore.end(),
                        [id](const velk::KeyRecord& r) { return r.KeyId == id; });
}

void TKManag_Form::Ok_ButtClick()
{
    if (KeyList->selectedItems().isEmpty()) {
        m_services.showMessage(this, "Error: no key selected.", kWindowCaption, velk::MB_ICONERROR);
        return;
    }
    auto found = findSelectedKey();
    if (found == m_keyStore.end()) {
        m_services.showMessage(this, "Error in keys table.", kWindowCaption, velk::MB_ICONERROR);
        done(QDialog::Rejected);
        return;
    }
    const std::string path = Keys_Path->text().toStdString();
    if (!velk::fitsPathField(path)) {
        m_services.showMessage(this, velk::pathTooLongText(path), kWindowCaption, velk::MB_ICONERROR);
        return;
    }
    // The key in use is looked up in its keys file at every start: one that is not
    // there would be gone, and with it every file encrypted under it. Unsaved
    // changes would be gone as soon as the window closes.
    const bool keySaved = keyIsSaved(path, *found);
    if (!keySaved || m_keyStoreModified) {
        const std::string question =
            keySaved ? "The changes to the keys are not saved in the keys file\n" + path
                           + "\nand would be lost when this window closes. Save them now?"
                     : "The selected key is not saved in the keys file\n" + path
                           + "\nand would be lost when VELK ends, with every file encrypted "
                             "under it. Save the keys now?";
        if (m_services.showMessage(this, question, velk::kAppTitle,
                              velk::MB_ICONQUESTION | velk::MB_YESNO)
            != velk::IDYES)
            return;
        // The save may give the key another identifier: find it again afterwards.
        velk::SecureObject<velk::KeyRecord> selected;
        *selected = *found;
        if (!saveKeys())
            return;
        // Gone when another window removed it meanwhile (the save said so).
        if (KeyList->selectedItems().isEmpty())
            return;
        found = findSelectedKey();
        if (found == m_keyStore.end() || !velk::sameKey(*found, *selected, /*ignoreId=*/true)
            || !keyIsSaved(path, *found))
            return;
    }
    *m_chosenKey = *found;
    m_chosenKeysPath = path;
    velk::FreeKeyStore(m_keyStore);
    done(QDialog::Accepted);
}

bool TKManag_Form::confirmDiscardChanges()
{
    // Yes drops keys that may exist nowhere else: Enter keeps them.
    return !m_keyStoreModified
           || m_services.showMessage(this,
                                "Changes have been made to current keyfile since reading. Closing "
                                "will result in losing them. Continue?",
                                velk::kAppTitle, velk::MB_YESNO | velk::MB_DEFBUTTON2)
                  == velk::IDYES;
}

void TKManag_Form::Cancel_ButtClick()
{
    if (confirmDiscardChanges())
        done(QDialog::Rejected);
}

void TKManag_Form::Save_ButtClick() { saveKeys(); }

bool TKManag_Form::saveKeys()
{
    const std::string path = Keys_Path->text().toStdString();
    m_services.setBusyCursor();
    if (pathExists(path)
        && m_services.showMessage(nullptr, "Key file already exists. Overwrite?", velk::kAppTitle,
                             velk::MB_ICONQUESTION | velk::MB_YESNO | velk::MB_DEFBUTTON2)
               != velk::IDYES) {
        m_services.setNormalCursor();
        return false;
    }
    // What this window read from that same file is what its own changes are
    // measured against; of any other file it read nothing.
    const velk::KeyStore noKeys;
    const bool readHere =
        !m_keysAsReadPath.empty() && m_keysAsReadPath == velk::canonicalKeysPath(path);
    velk::MergingSaveResult saved = velk::SaveKeysFileMerging(
        path, readHere ? m_keysAsRead : noKeys, m_keyStore, m_settings.keyIdCounter);
    m_services.setNormalCursor();
    if (saved.busy) {
        m_services.showMessage(this,
                          "Error: the keys file is being saved by another VELK window. Nothing "
                          "was saved; try again.",
                          kErrorCaption, velk::MB_ICONERROR);
        return false;
    }
    if (saved.outcome == velk::KeysFileOutcome::TooShort
        || saved.outcome == velk::KeysFileOutcome::LengthMismatch) {
        m_services.showMessage(this,
                          velk::keysFileCorruptionText(saved.outcome, path)
                              + "\nNothing was saved: the file may still hold keys.",
                          velk::kAppTitle, velk::MB_ICONERROR);
        return false;
    }
    if (saved.outcome != velk::KeysFileOutcome::Saved) {
        m_services.showMessage(this, "Error: unable to open file on media to save changes.",
                          kErrorCaption, velk::MB_ICONERROR);
        return false;
    }

    // The list now shows the file as written, the selection kept.
    velk::SecureObject<velk::KeyRecord> selected;
    const QList<QTreeWidgetItem*> rows = KeyList->selectedItems();
    const bool hadSelection = !rows.isEmpty() && findSelectedKey() != m_keyStore.end();
    if (hadSelection)
        *selected = *findSelectedKey();
    // With nothing selected, the focus frame stays on its row, so that the first
    // arrow key after the save selects that row rather than the one below it.
    const int focusRow = KeyList->currentItem() ? KeyList->indexOfTopLevelItem(KeyList->currentItem()) : -1;
    velk::FreeKeyStore(m_keyStore);
    m_keyStore.swap(saved.merge.result);
    rememberKeysAsRead(path);
    m_settings.keyIdCounter = saved.merge.counter;
    m_keyStoreModified = false;
    showAllRecords();
    if (hadSelection)
        selectKey(*selected, saved.merge.renumbered);
    else if (const int rows = KeyList->topLevelItemCount(); focusRow >= 0 && rows > 0)
        KeyList->selectionModel()->setCurrentIndex(
            KeyList->model()->index(std::min(focusRow, rows - 1), 0), QItemSelectionModel::NoUpdate);

    if (saved.merge.mergedOthers())
        m_services.showMessage(this, mergeReport(path, saved.merge), kWindowCaption,
                          velk::MB_ICONINFORMATION);
    m_services.showMessage(this, "SUCCESSFUL! All changes saved.", kWindowCaption,
                      velk::MB_ICONINFORMATION);
    return true;
}

bool TKManag_Form::selectKey(const velk::KeyRecord& key,
                             const std::vector<velk::RenumberedKey>& renumbered)
{
    std::uint32_t savedAs = key.KeyId;
    for (const velk::RenumberedKey& r : renumbered)
        if (r.from == key.KeyId)
            savedAs = r.to;
    const auto found = std::find_if(m_keyStore.begin(), m_keyStore.end(), [&](const velk::KeyRecord& r) {
        return velk::sameKey(r, key) || (r.KeyId == savedAs && velk::sameKey(r, key, true));
    });
    if (found == m_keyStore.end())
        return false;
    QTreeWidgetItem* row = KeyList->topLevelItem(static_cast<int>(found - m_keyStore.begin()));
    KeyList->setCurrentItem(row);
    KeyList->scrollToItem(row);
    return true;
}

void TKManag_Form::Rem_ButtClick()
{
    const QList<QTreeWidgetItem*> selected = KeyList->selectedItems();
    if (selected.isEmpty()) {
        m_services.showMessage(this, "Error: no key selected.", kWindowCaption, velk::MB_ICONERROR);
        return;
    }
    if (m_services.showMessage(this, "WARNING: This operation cannot be undone! Are you sure?",
                          velk::kAppTitle,
                          velk::MB_ICONQUESTION | velk::MB_YESNO | velk::MB_DEFBUTTON2)
        != velk::IDYES)
        return;
    const auto found = findSelectedKey();
    if (found == m_keyStore.end()) {
        m_services.showMessage(this, "Error in keys table.", kWindowCaption, velk::MB_ICONERROR);
        return;
    }
    velk::eraseKey(m_keyStore, found);
    {
        // The view would make the next row current and selected by itself: a second
        // Remove or an OK would then act on a key the user never chose. Nothing is
        // selected; the focus frame stays where the removed row was, and the first
        // arrow key selects that row.
        const QSignalBlocker quiet(KeyList);
        const int row = KeyList->indexOfTopLevelItem(selected.front());
        delete selected.front();
        KeyList->selectionModel()->clear();
        if (const int rows = KeyList->topLevelItemCount(); rows > 0)
            KeyList->selectionModel()->setCurrentIndex(
                KeyList->model()->index(std::min(row, rows - 1), 0), QItemSelectionModel::NoUpdate);
    }
    setChoiceEnabled(false);
    m_keyStoreModified = true;
}

void TKManag_Form::Browse_KFileClick()
{
    if (const auto chosen =
            m_services.dialogs->saveFile(this, "Keys storage file", std::string()))
        Keys_Path->setText(QString::fromStdString(*chosen));
}

void TKManag_Form::Help_ButtClick() { velk::OpenHelpPage(m_services.helpPage(), velk::kHelpChoosePage, this); }

void TKManag_Form::KeyListSelectItem() { setChoiceEnabled(true); }

void TKManag_Form::KeyListMouseUp()
{
    if (KeyList->selectedItems().isEmpty())
        setChoiceEnabled(false);
}
