/*
 * Shows local help pages in a dialog with a text browser and its history. Loading a page, whether
 * through openPage() or a followed link, makes the browser signal its new source, and the window
 * title follows from that. QtHelpViewer wraps the dialog in a single blocking call.
 */
#include "HelpBrowser.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace velk {

HelpBrowser::HelpBrowser(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpBrowser"));
    setWindowTitle(QStringLiteral("VELK Help"));

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("HelpText"));
    m_text->setAccessibleName(QStringLiteral("Help page"));
    m_text->setOpenExternalLinks(true);
    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_back->setObjectName(QStringLiteral("BackBtn"));
    // No history exists yet; backwardAvailable switches the button on and off from here on.
    m_back->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(640, 520);

    connect(m_back, &QPushButton::clicked, m_text, &QTextBrowser::backward);
    connect(m_text, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_text->documentTitle();
        // A page without a title gets the general one, so the previous page's title does not
        // linger.
        setWindowTitle(title.isEmpty() ? QStringLiteral("VELK Help") : title);
    });
}

void HelpBrowser::openPage(const std::string& path)
{
    m_text->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtHelpViewer::showPage(const std::string& path, QWidget* owner)
{
    // exec() returns only once the dialog is closed, so the browser can live on the stack, and
    // each call starts with a fresh history.
    HelpBrowser browser(owner);
    browser.openPage(path);
    browser.exec();
}

} // namespace velk
