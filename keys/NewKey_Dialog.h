#pragma once

#include "keystore/KeyRecord.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// Step 1 of a new key: stamps the next identifier and the creation date into the
/// pending key and takes the comment and the algorithm. The keys window owns the
/// pending key and sets its KeyId to the counter before each showing; this dialog
/// only writes into it. Escape and the title bar's close box act as "Cancel".
class TNewKeyDialog : public QDialog {
    Q_OBJECT
public:
    TNewKeyDialog(velk::KeyRecord& pendingKey, QWidget* parent = nullptr);

    /// The algorithm the next showing preselects: 0 DES, anything else Triple DES.
    void setDefaultAlgorithm(std::int32_t algorithm) { m_defaultAlgorithm = algorithm; }

    /// Identifier + 1, date, information text, the default algorithm, empty comment.
    void FormShow();
    /// Comment (cut at a character boundary to fit its field) and algorithm; closes with OK.
    void OKBtnClick();
    /// Wipes the pending key but gives back the identifier it had before FormShow,
    /// so the next attempt shows the same identifier; closes as cancelled.
    void CancelBtnClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    velk::KeyRecord& m_pendingKey;
    std::uint32_t m_idBeforeShow = 0;
    std::int32_t m_defaultAlgorithm = 1;

    QLabel* KeyInfoText = nullptr;
    QLineEdit* CommentField = nullptr;
    QRadioButton* n_opt_DES = nullptr;
    QRadioButton* n_opt_3DES = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};
