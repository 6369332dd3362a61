/*
 * Prints the records of one keys file as tab-separated lines on standard output. runKeysCommand
 * checks the arguments, loads the file into a KeyStore and then chooses output and exit code by
 * the outcome of the load. Loaded records go through printKeyLine, which escapes their text
 * fields; a file that would not open is probed once more, only to word the message.
 */
#include "Commands.h"
#include "TerminalText.h"

#include "keystore/KeysFile.h"
#include "platform/paths/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::cli {
namespace {

const char* const kKeysUsage =
    "usage: velk-cli keys list FILE\n"
    "\n"
    "Prints one line per record of the keys file, in file order, tab-separated:\n"
    "identifier, creation date, algorithm (DES or 3DES) and comment. A tab, line\n"
    "break or backslash in a field is written as \\t, \\n or \\\\, any other control\n"
    "character as \\xNN, so every record is one line of four fields.\n";

// A field as one line without tabs: the separators stay unambiguous whatever the
// keys file holds.
std::string escapeField(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        // The escape character is doubled, so a stored backslash followed by t prints as \\t and
        // cannot be mistaken for a tab, which prints as \t.
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default:
            // Compared as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
            // negative, fall below 0x20 and be escaped. ESC, 0x1b, comes out as \x1b.
            if (byte < 0x20 || byte == 0x7f) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

void printKeyLine(const KeyRecord& r)
{
    std::printf("%s\t%s\t%s\t%s\n", formatKeyId(r.KeyId).c_str(),
                escapeField(fieldText(r.CreationDate, sizeof r.CreationDate)).c_str(),
                algorithmName(r.Algorithm),
                escapeField(fieldText(r.Comment, sizeof r.Comment)).c_str());
}

// Why a keys file could not be opened, in a few words; asked only after the
// failure, so the answer may be out of date but never wrong in kind.
std::string cannotOpenReason(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the fstat below
    // then reports it as not a regular file.
    const int fd = ::open(expandHome(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        return "not a regular file";
    // The size of a file holding the header and kMaxRecords whole records; one byte more is
    // already reported as too many keys.
    const auto most = keysfile::kHeaderSize + keysfile::kMaxRecords * keysfile::kRecordSize;
    if (static_cast<std::uint64_t>(st.st_size) > most)
        return "more than " + std::to_string(keysfile::kMaxRecords) + " keys";
    return "read error";
}

} // namespace

int runKeysCommand(const std::vector<std::string>& args)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kKeysUsage, stdout);
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "list" && args[1] == "--help") {
        std::fputs(kKeysUsage, stdout);
        return kExitOk;
    }
    if (args.size() != 2 || args[0] != "list") {
        std::fputs(kKeysUsage, stderr);
        return kExitUsage;
    }
    const std::string& path = args[1];
    KeyStore store;
    std::uint32_t counter = 0;
    const KeysFileOutcome outcome = LoadKeysFile(path, store, counter);
    switch (outcome) {
    case KeysFileOutcome::Loaded:
        for (const KeyRecord& r : store)
            printKeyLine(r);
        FreeKeyStore(store);
        return kExitOk;
    // A file without records is a valid, empty list: nothing is printed, and the command succeeds.
    case KeysFileOutcome::NoRecords:
        return kExitOk;
    case KeysFileOutcome::CannotOpen:
        std::fprintf(stderr, "velk-cli: cannot open keys file %s: %s\n", terminalText(path).c_str(),
                     cannotOpenReason(path).c_str());
        return kExitFailed;
    default:
        std::fprintf(stderr, "%s\n", terminalText(keysFileCorruptionText(outcome, path)).c_str());
        return kExitFailed;
    }
}

} // namespace velk::cli
