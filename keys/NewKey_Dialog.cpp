/*
 * Builds the first new-key dialog and fills the caller's key record in two stages. Showing the
 * dialog runs FormShow(), which writes the date and raises the identifier at once; "OK" then adds
 * the comment and the algorithm. Because the record is changed before the user decides, each way
 * of cancelling has to pass through CancelBtnClick(), which wipes it and restores the saved
 * identifier.
 */
#include "NewKey_Dialog.h"

#include "keystore/CreationDate.h"
#include "platform/ui/ImmediateMnemonics.h"
#include "platform/ui/OkCancelButtons.h"
#include "platform/secure/SecureZero.h"

#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {
// The stored date is written with room for 23 characters and its zero, one byte
// less than the field holds.
constexpr std::size_t kCreationDateLimit = 24;
} // namespace

// Keeps a reference to pendingKey, not a copy, so the record must outlive the dialog.
TNewKeyDialog::TNewKeyDialog(velk::KeyRecord& pendingKey, QWidget* parent)
    : QDialog(parent)
    , m_pendingKey(pendingKey)
{
    setObjectName(QStringLiteral("NewKeyDialog"));
    setWindowTitle(QStringLiteral("Add New Key   (STEP 1 of 2)"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Bevel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);

    KeyInfoText = new QLabel(panel);
    KeyInfoText->setObjectName(QStringLiteral("KeyInfoText"));
    CommentField = new QLineEdit(panel);
    CommentField->setObjectName(QStringLiteral("CommentField"));
    n_opt_DES = new QRadioButton(QStringLiteral("&DES"), panel);
    n_opt_DES->setObjectName(QStringLiteral("n_opt_DES"));
    n_opt_DES->setToolTip(QStringLiteral("Weaker but faster algorithm."));
    n_opt_3DES = new QRadioButton(QStringLiteral("&3DES"), panel);
    n_opt_3DES->setObjectName(QStringLiteral("n_opt_3DES"));
    n_opt_3DES->setToolTip(QStringLiteral("Stronger but slower algorithm. <Recommended>"));

    // The algorithm's caption is the title of the radio buttons' group, so that a
    // screen reader names the choice with it; flat, it looks like a plain label.
    auto* algorithm = new QGroupBox(QStringLiteral("Encryption Algorithm:"), panel);
    algorithm->setObjectName(QStringLiteral("AlgorithmGroup"));
    algorithm->setFlat(true);
    n_opt_DES->setParent(algorithm);
    n_opt_3DES->setParent(algorithm);
    auto* radios = new QHBoxLayout(algorithm);
    radios->setContentsMargins(0, radios->contentsMargins().top(), 0, 0);
    radios->addWidget(n_opt_DES);
    radios->addWidget(n_opt_3DES);
    radios->addStretch(1);

    auto* informations = new QLabel(QStringLiteral("Informations:"), panel);
    informations->setBuddy(KeyInfoText);
    auto* commentLabel =
        new QLabel(QStringLiteral("&Insert a comment here to recognize the key easier:"), panel);
    commentLabel->setBuddy(CommentField);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(informations);
    panelLayout->addWidget(KeyInfoText);
    panelLayout->addWidget(commentLabel);
    panelLayout->addWidget(CommentField);
    panelLayout->addWidget(algorithm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    const velk::OkCancelButtons buttons =
        velk::addOkCancelButtons(layout, this, QStringLiteral("&OK"));
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    // Ties the dialog to its layout's size hint: the user can't resize it, and it adapts when the
    // information text changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    CommentField->setMinimumWidth(360);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    velk::clickButtonsAtOnceOnMnemonic(this);
}

void TNewKeyDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Running FormShow() for them would raise the identifier a second time and erase a
    // comment already typed.
    if (!event->spontaneous()) {
        FormShow();
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TNewKeyDialog::FormShow()
{
    // Clears the whole field first, so that no bytes of an earlier date remain behind a shorter
    // one.
    std::memset(m_pendingKey.CreationDate, 0, sizeof m_pendingKey.CreationDate);
    velk::setFieldText(m_pendingKey.CreationDate, kCreationDateLimit, velk::currentCreationDate());

    // Must be saved before the increment, as CancelBtnClick() puts this value back. With a counter
    // of 6, the dialog shows 7; after a cancel the record holds 6 again, and the next showing
    // offers 7 once more.
    m_idBeforeShow = m_pendingKey.KeyId;
    m_pendingKey.KeyId += 1;

    const std::string date = velk::fieldText(m_pendingKey.CreationDate,
                                             sizeof m_pendingKey.CreationDate);
    char info[128];
    // The width of 4 includes the "0x" prefix: identifier 7 appears as 0x07, 26 as 0x1a and 256 as
    // 0x100.
    std::snprintf(info, sizeof info, "%s %#04x \nCreation date: %s", "KeyID:", m_pendingKey.KeyId,
                  date.c_str());
    KeyInfoText->setText(QString::fromUtf8(info));

    if (m_defaultAlgorithm != 0)
        n_opt_3DES->setChecked(true);
    else
        n_opt_DES->setChecked(true);

    CommentField->clear();
    CommentField->setFocus();
}

void TNewKeyDialog::OKBtnClick()
{
    // The comment is stored as UTF-8, so the field's size limits bytes, not characters: an
    // accented letter can take two.
    velk::setFieldText(m_pendingKey.Comment, sizeof m_pendingKey.Comment,
                       CommentField->text().toStdString());
    m_pendingKey.Algorithm = n_opt_DES->isChecked() ? 0 : 1;
    done(QDialog::Accepted);
}

// The wipe covers the entire record, KeyId included, so the identifier is restored after it and
// from a member outside the record. It closes through done() because reject() is overridden to
// call this method and would recurse without end.
void TNewKeyDialog::CancelBtnClick()
{
    velk::secureZeroObject(m_pendingKey);
    m_pendingKey.KeyId = m_idBeforeShow;
    done(QDialog::Rejected);
}

// QDialog sends Escape and the close box here; the base version would close the dialog but leave
// the raised identifier and the date in the record.
void TNewKeyDialog::reject() { CancelBtnClick(); }
