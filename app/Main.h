#pragma once

#include <QMainWindow>

#include <functional>

#include <cstdint>

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace velk {

class BatchCommands;
class SettingsState;

/// The main window: six picture buttons and a menu for the file commands, the key
/// in use, Help and Exit. It only collects the user's choice and shows state; the
/// commands' flow lives in BatchCommands.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window and shows the key from the loaded settings of `settings`
    /// (runs after LoadConfig, before the title is set); they must outlive the window.
    explicit TForm1(const SettingsState& settings, QWidget* parent = nullptr);
    ~TForm1() override;

    /// Hands over the flow that runs the commands (owned by the caller).
    void setCommands(BatchCommands* commands) { m_commands = commands; }

    /// The main window's one-second timer that drives the progress window.
    QTimer* progressTimer() const { return m_progressTimer; }

    /// The Options button: owner of the settings save error.
    QWidget* optionsButton() const;
    /// The Encrypt button: owner of the "no key selected" error.
    QWidget* encryptButton() const;

    /// Rewrites the key information from CurrentKey / the settings.
    void showKeyInformation(bool haveKey, std::uint32_t id, std::uint32_t algorithm);

    /// The text the key information shows.
    static QString keyInformationText(bool haveKey, std::uint32_t id, std::uint32_t algorithm);

    void FormCreate();
    void Enc_ButtClick();
    void Dec_ButtClick();
    void WipeButtClick();
    void ViewFile_ButtClick();
    void Keys_ButtClick();
    void Opt_ButtClick();
    void Help_ButtClick();
    void About1Click();
    void Label1Click();
    void Exit_ButtClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPushButton* addPictureButton(QWidget* parent, const char* name, const QString& caption,
                                  const QIcon& picture, void (TForm1::*handler)());
    void buildMenu();

    const SettingsState& m_settings;
    BatchCommands* m_commands = nullptr;
    QTimer* m_progressTimer = nullptr;
    QLabel* m_infoLabel = nullptr;
    QPushButton* m_encButt = nullptr;
    QPushButton* m_optButt = nullptr;
};

/// The author shown in the main window and opened by its label.
inline constexpr const char* kAuthorText = "The VELK developers\nvelk@example.org";
inline constexpr const char* kAuthorMail = "mailto:velk@example.org";

} // namespace velk
