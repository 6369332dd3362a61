#pragma once

#include <QDialog>

class QFrame;
class QPushButton;

/// The plain OK/Cancel dialog the second new-key step is built on: a framed panel
/// for the content above an "OK" and a "Cancel" button. Escape and the title bar's
/// close box run the Cancel handler, so a subclass has one way out to clean up.
class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);

    /// Closes with OK.
    virtual void OKBtnClick();
    /// Closes as cancelled.
    virtual void CancelBtnClick();

    void reject() override;

protected:
    /// The framed panel; subclasses give it a layout and their controls.
    QFrame* Bevel1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
