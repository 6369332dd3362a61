/*
 * Merges the integration's actions into Thunar's shared actions file, takes them out again and
 * counts them. Each operation first parses the file into the text of foreign actions and a count
 * of ours. Merging and removing then write a whole new file from the foreign text, with or without
 * fresh actions of ours. A file that does not parse as an actions file stops the operation before
 * anything is written.
 */
#include "ThunarActions.h"

#include "ActionEntries.h"
#include "ActionQuoting.h"
#include "MissingHostNotice.h"
#include "OwnActionFiles.h"
#include "UserFolders.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace velk::integration {
namespace {

bool isOurs(const QString& uniqueId)
{
    for (const ActionEntry& entry : kActionEntries)
        if (uniqueId == QLatin1String(entry.id))
            return true;
    return false;
}

QString xmlText(const std::string& text)
{
    // The guarded command contains characters such as > and \" that must be escaped to sit inside
    // an XML element.
    return QString::fromStdString(text).toHtmlEscaped();
}

QByteArray ourActions(const std::string& shellHost)
{
    QByteArray out;
    for (const ActionEntry& entry : kActionEntries) {
        // Thunar expands %F into the quoted paths and runs the line with /bin/sh -c. The
        // action stays in uca.xml when VELK is removed: then it says so.
        const std::string command = guardedInvokeCommands(
            shellHost, entry, "%F", "Remove the entry in Thunar: Edit, Configure custom actions.");
        out += "<action>\n\t<icon>velk</icon>\n\t<name>" + xmlText(entry.text).toUtf8()
               + "</name>\n\t<unique-id>" + entry.id + "</unique-id>\n\t<command>"
               + xmlText(command).toUtf8() + "</command>\n\t<description>"
               + xmlText(entry.description).toUtf8() + "</description>\n\t<patterns>"
               + (entry.encryptedOnly ? "*.velf" : "*") + "</patterns>\n";
        if (entry.encryptedOnly)
            out += "\t<other-files/>\n";
        else
            // Every kind of file, and no <directories/>: folders get no entry.
            out += "\t<audio-files/>\n\t<image-files/>\n\t<other-files/>\n"
                   "\t<text-files/>\n\t<video-files/>\n";
        out += "</action>\n";
    }
    return out;
}

// The actions of uca.xml that are not ours, each exactly as the file has it.
struct ParsedActions {
    QByteArray kept;
    int ours = 0;
};

bool parseActions(const QByteArray& bytes, ParsedActions& parsed, std::string& error)
{
    QXmlStreamReader reader(bytes);
    // A letter like é is two bytes but one character, so cutting the raw bytes at the reader's
    // offsets would drift.
    const QString text = QString::fromUtf8(bytes); // the reader's offsets count characters
    qint64 actionStart = -1;
    int depth = 0;
    bool seenRoot = false;
    bool closedRoot = false;
    QString uniqueId;
    while (!reader.atEnd()) {
        // Taken before readNext(), which moves the offset past the start tag. Searching backwards
        // from here finds the '<' of this element: if it stands at 120, an offset of 120 or 121
        // gives 120.
        const qint64 before = reader.characterOffset();
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (reader.name() != QLatin1String("actions"))
                    break;
                seenRoot = true;
            } else if (depth == 2 && reader.name() == QLatin1String("action")) {
                // The reader may already have taken the '<' that opens the element.
                actionStart = text.lastIndexOf(QLatin1Char('<'), before);
                // Without this, an action that has no unique-id would inherit the previous one's
                // and could be taken for ours.
                uniqueId.clear();
            } else if (depth == 3 && reader.name() == QLatin1String("unique-id")) {
                // readElementText() also consumes the end tag, so the loop never sees that
                // EndElement and depth has to drop from 3 to 2 here.
                uniqueId = reader.readElementText().trimmed();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Depth 2 is a direct child of the root; actionStart stays -1 for such a child that is
            // not an action.
            if (depth == 2 && actionStart >= 0) {
                if (isOurs(uniqueId)) {
                    ++parsed.ours;
                } else {
                    parsed.kept += text.mid(actionStart, reader.characterOffset() - actionStart)
                                       .trimmed()
                                       .toUtf8()
                                   + "\n";
                }
                actionStart = -1;
            }
            // The depth is lowered only after these tests, so the root's own end tag is seen at
            // depth 1.
            closedRoot = closedRoot || depth == 1;
            --depth;
        }
    }
    // A file cut short ends without an error from the reader; its root stays open.
    if (reader.hasError() || !seenRoot || !closedRoot) {
        error = "not changing " + thunarActionsPath() + ": it is not a Thunar actions file"
                + (reader.hasError() ? " (" + reader.errorString().toStdString() + ")" : "");
        return false;
    }
    return true;
}

bool readActions(ParsedActions& parsed, bool& exists, std::string& error)
{
    QFile file(QString::fromStdString(thunarActionsPath()));
    exists = file.exists();
    if (!exists)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + thunarActionsPath() + ": " + file.errorString().toStdString();
        return false;
    }
    return parseActions(file.readAll(), parsed, error);
}

bool writeActions(const QByteArray& actions, std::string& error)
{
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + actions
                             + "</actions>\n";
    // Keep the permissions the user gave the file.
    struct stat info{};
    // A file with mode 0600 stays at 0600; one that does not exist yet is created with 0644.
    const mode_t mode =
        ::stat(thunarActionsPath().c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    return replaceFile(thunarActionsPath(), bytes.toStdString(), mode, error);
}

} // namespace

std::string thunarActionsPath()
{
    return configHome() + "/Thunar/uca.xml";
}

bool mergeThunarActions(const std::string& shellHost, std::string& error)
{
    ParsedActions parsed;
    bool exists = false;
    if (!readActions(parsed, exists, error))
        return false;
    // Our old actions were left out while parsing, so repeated merges do not pile up duplicates;
    // the fresh ones follow the user's. A missing file leaves the kept text empty and is created
    // here.
    return writeActions(parsed.kept + ourActions(shellHost), error);
}

bool removeThunarActions(std::string& error)
{
    ParsedActions parsed;
    bool exists = false;
    if (!readActions(parsed, exists, error))
        return false;
    // Neither case needs a write, so removal does not create a file. If ours were the only
    // actions, an empty actions element remains.
    if (!exists || parsed.ours == 0)
        return true;
    return writeActions(parsed.kept, error);
}

int countThunarActions()
{
    ParsedActions parsed;
    bool exists = false;
    std::string error;
    // A file that cannot be read or parsed counts as 0, and its error text is dropped.
    return readActions(parsed, exists, error) ? parsed.ours : 0;
}

} // namespace velk::integration
