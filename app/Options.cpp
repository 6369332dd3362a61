/*
 * Builds the options dialog and moves values between its controls and the session's Config.
 * Showing the window fills the controls through FormShow; Browse and Reset IDs then change only
 * what the controls display. OKBtnClick checks the path, copies the controls into Config, switches
 * the shell integration and closes with Accepted, while Cancel closes with Rejected and leaves
 * Config alone. The controls are thus the only place where pending edits live, the counter
 * included, which is read back from its label's text.
 */
#include "Options.h"

#include "config/Config.h"
#include "config/ConfigRecord.h"
#include "platform/ui/OkCancelButtons.h"
#include "integration/IntegrationSwitch.h"
#include "integration/ShellIntegration.h"
#include "keystore/KeyRecord.h"
#include "platform/paths/Paths.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/ImmediateMnemonics.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Shown when Save switches the shell integration on or off.
constexpr const char* kRestartNote =
    "WARNING: Thunar, Nautilus and Caja show the changed context-menu entries only after "
    "they are restarted (thunar -q, nautilus -q, caja -q). Dolphin and Nemo show them at once.";

// The title doubles as the object name, so changing a caption also changes the name by which the
// group can be found.
QGroupBox* makeGroup(const char* title, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromLatin1(title), parent);
    group->setObjectName(QString::fromLatin1(title));
    return group;
}

// "0x05" is hexadecimal, "0" (after Reset IDs) decimal.
std::uint32_t parseCounter(const std::string& text)
{
    // The two prefix characters are skipped and the rest is read in base 16: "0x1F" gives 31. A
    // lone "0" is too short for this branch and falls through to the decimal one.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return static_cast<std::uint32_t>(std::strtoul(text.c_str() + 2, nullptr, 16));
    // Text that does not start with a number yields 0 here, without an error.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

} // namespace

TOptions_Form::TOptions_Form(velk::Session& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_executablePath(velk::programFile())
{
    setObjectName(QStringLiteral("Options_Form"));
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint turns off the default title-bar hints, so only the title asked for here
    // remains and no close button is requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* idGroup = makeGroup("Current Key ID", this);
    Curr_ID = new QLabel(idGroup);
    Curr_ID->setObjectName(QStringLiteral("Curr_ID"));
    Reset_ID_Butt = new QPushButton(QStringLiteral("&Reset IDs"), idGroup);
    Reset_ID_Butt->setObjectName(QStringLiteral("Reset_ID_Butt"));
    auto* idLayout = new QHBoxLayout(idGroup);
    idLayout->addWidget(Curr_ID, 1);
    idLayout->addWidget(Reset_ID_Butt);

    auto* filesGroup = makeGroup("Number of files encrypted", this);
    Num_Files = new QLabel(filesGroup);
    Num_Files->setObjectName(QStringLiteral("Num_Files"));
    (new QHBoxLayout(filesGroup))->addWidget(Num_Files);

    // Both radio buttons have this group as parent, which makes them exclude each other: checking
    // one unchecks the other, and OKBtnClick needs to look at D_DES only.
    auto* algorithmGroup = makeGroup("Default Encryption Algorithm", this);
    D_DES = new QRadioButton(QStringLiteral("&DES"), algorithmGroup);
    D_DES->setObjectName(QStringLiteral("D_DES"));
    D_3DES = new QRadioButton(QStringLiteral("&3DES"), algorithmGroup);
    D_3DES->setObjectName(QStringLiteral("D_3DES"));
    auto* algorithmLayout = new QHBoxLayout(algorithmGroup);
    algorithmLayout->addWidget(D_DES);
    algorithmLayout->addWidget(D_3DES);
    algorithmLayout->addStretch(1);

    auto* pathGroup = makeGroup("Default keys file path", this);
    Key_Path = new QLineEdit(pathGroup);
    Key_Path->setObjectName(QStringLiteral("Key_Path"));
    Browse_Butt = new QPushButton(QStringLiteral("&Browse"), pathGroup);
    Browse_Butt->setObjectName(QStringLiteral("Browse_Butt"));
    auto* pathLayout = new QHBoxLayout(pathGroup);
    pathLayout->addWidget(Key_Path, 1);
    pathLayout->addWidget(Browse_Butt);

    auto* shellGroup = makeGroup("Shell Integration", this);
    ShellInt_Check = new QCheckBox(QStringLiteral("Shell &Integration Active"), shellGroup);
    ShellInt_Check->setObjectName(QStringLiteral("ShellInt_Check"));
    ShellInt_Check->setToolTip(QStringLiteral("Check to activate right-click context menu in explorer"));
    (new QHBoxLayout(shellGroup))->addWidget(ShellInt_Check);

    auto* layout = new QVBoxLayout(this);
    for (QGroupBox* group : {idGroup, filesGroup, algorithmGroup, pathGroup, shellGroup})
        layout->addWidget(group);
    const velk::OkCancelButtons buttons =
        velk::addOkCancelButtons(layout, this, QStringLiteral("&Save"));
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    setMinimumWidth(420);

    connect(Reset_ID_Butt, &QPushButton::clicked, this, [this] { Reset_ID_ButtClick(); });
    connect(Browse_Butt, &QPushButton::clicked, this, [this] { Browse_ButtClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Nothing has to be undone on Cancel, because no control writes to Config before Save.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    velk::clickButtonsAtOnceOnMnemonic(this);
}

void TOptions_Form::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Filling the controls again then would throw away edits not yet saved.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TOptions_Form::FormShow()
{
    const velk::ConfigRecord& config = m_session.Config;
    // The label is more than display: OKBtnClick parses this text back into the counter, so the
    // format written here must stay one that parseCounter understands.
    Curr_ID->setText(QString::fromStdString(velk::formatKeyId(config.KeyIdCounter)));
    Num_Files->setText(QString::number(config.FilesEncrypted));
    // Any value other than 0 selects 3DES; Save then stores it as 1.
    if (config.DefaultAlgorithm != 0)
        D_3DES->setChecked(true);
    else
        D_DES->setChecked(true);
    Key_Path->setText(QString::fromStdString(
        velk::fieldText(config.DefaultKeysPath, sizeof config.DefaultKeysPath)));
    // The check box shows the state found at this moment, not a value kept in Config.
    ShellInt_Check->setChecked(velk::isShellIntegrationActive());
}

void TOptions_Form::Browse_ButtClick()
{
    // A dialog that returns no path leaves the present text as it was. A chosen path is only put
    // into the edit field, and its length is checked on Save.
    if (const auto chosen =
            m_session.services.dialogs->saveFile(this, "Default keys file", std::string()))
        Key_Path->setText(QString::fromStdString(*chosen));
}

void TOptions_Form::Reset_ID_ButtClick()
{
    const int answer = m_session.services.showMessage(
        this,
        "WARNING: Reset ID counter only if you really need it,\nbecause it can create "
        "compatibilty problems with previously-created keys.\nIt's NOT RECOMMENDED.\n\nWARNING: "
        "After saving, this operation is NOT-REVERSIBLE!",
        // Enter must not reset the counter: identifiers handed out before may come again.
        velk::kAppTitle, velk::MB_ICONWARNING | velk::MB_YESNO | velk::MB_DEFBUTTON2);
    // Only the label changes. Config keeps the old counter until Save, so Cancel still brings it
    // back, and the next showing displays it again.
    if (answer == velk::IDYES)
        Curr_ID->setText(QStringLiteral("0"));
}

void TOptions_Form::OKBtnClick()
{
    const std::string path = Key_Path->text().toStdString();
    // This check comes before the first write to Config, so a refused path leaves the settings and
    // the shell integration untouched and the user can correct it.
    if (!velk::fitsPathField(path)) {
        m_session.services.showMessage(this, velk::pathTooLongText(path), velk::kAppTitle, velk::MB_ICONERROR);
        return;
    }
    velk::ConfigRecord& config = m_session.Config;
    config.DefaultAlgorithm = D_DES->isChecked() ? 0 : 1;
    velk::setFieldText(config.DefaultKeysPath, sizeof config.DefaultKeysPath, path);
    config.KeyIdCounter = parseCounter(Curr_ID->text().toStdString());
    namespace integration = velk::integration;
    // Must be read before the switch below, which can change the answer. It is compared with the
    // check box further down to decide whether the restart note is due.
    const bool wasActive = velk::isShellIntegrationActive();
    // The switch runs on every Save, even when the check box was not touched, so saving with it
    // checked goes through the switch-on step again with the present program path. An empty list
    // means there is nothing to report.
    const std::vector<std::string> failed =
        ShellInt_Check->isChecked()
            ? integration::switchShellIntegrationOn(
                  {m_executablePath, integration::locatePrograms(m_executablePath).shellHost})
            : integration::switchShellIntegrationOff();
    // The registry entries fail silently, as before; a file manager's action file
    // that could not be written or removed is worth knowing about.
    std::string text;
    if (!failed.empty()) {
        // Each failure gets its own line under this heading.
        text = "WARNING: The file-manager actions could not all be updated:";
        for (const std::string& line : failed)
            text += "\n" + line;
    }
    // Neither file manager offers a way to re-read its actions while it runs.
    if (ShellInt_Check->isChecked() != wasActive)
        text += (text.empty() ? "" : "\n\n") + std::string(kRestartNote);
    // Failures and restart note share one box, separated by an empty line when both are present.
    // With no failures and an unchanged check box the text is empty and no box appears.
    if (!text.empty())
        m_session.services.showMessage(this, text, velk::kAppTitle, velk::MB_ICONWARNING);
    // Reached after failed file-manager actions too: the settings are already in Config by now, so
    // the caller must see Accepted.
    done(QDialog::Accepted);
}
