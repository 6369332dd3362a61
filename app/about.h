#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velk::about {
/// The product web page the about box links to.
inline constexpr const char* kProductWebPage = "https://velk.example.org/";
/// The project's contact address.
inline constexpr const char* kContactMail = "velk@example.org";
inline constexpr const char* kNotice = "Copyright (C) 2026 The VELK project";
} // namespace velk::about

namespace velk {
class LaunchService;
}

/// The about box: title, version, notice, and two links opened with the desktop's
/// default handlers (nothing is waited for and a failure shows nothing).
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    /// Opens its links through `launcher`, which must outlive the box.
    explicit TAboutBox(velk::LaunchService& launcher, QWidget* parent = nullptr);

    /// Sets the version and product name texts.
    void FormCreate();
    /// Opens the product web page.
    void CommentsClick();
    /// Writes a mail to the project address.
    void Label1Click();

protected:
    /// Centres the box on the screen, not over its owner.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    velk::LaunchService& m_launcher;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OKButton = nullptr;
};
