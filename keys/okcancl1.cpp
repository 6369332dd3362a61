/*
 * Builds a dialog with a framed panel above two buttons and sends every button click, and Qt's own
 * reject(), through two virtual handlers that end the dialog.
 */
#include "okcancl1.h"

#include "platform/ui/ImmediateMnemonics.h"
#include "platform/ui/OkCancelButtons.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

TOKBottomDlg::TOKBottomDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QStringLiteral("Dialog"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1, 1);
    const velk::OkCancelButtons buttons =
        velk::addOkCancelButtons(layout, this, QStringLiteral("&OK"));
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;

    // The lambda makes a virtual call at click time, so a subclass's override runs although the
    // connection is made in this constructor.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    velk::clickButtonsAtOnceOnMnemonic(this);
}

void TOKBottomDlg::OKBtnClick() { done(QDialog::Accepted); }

void TOKBottomDlg::CancelBtnClick() { done(QDialog::Rejected); }

// The base Cancel handler ends with done(), not reject(), which would come back here and recurse
// without end.
void TOKBottomDlg::reject() { CancelBtnClick(); }
