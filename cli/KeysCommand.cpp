#include "Commands.h"

#include "keys/KeysFile.h"

#include <cstdio>
#include <string>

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
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default:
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
    case KeysFileOutcome::NoRecords:
        return kExitOk;
    case KeysFileOutcome::CannotOpen:
        std::fprintf(stderr, "velk-cli: cannot open keys file %s\n", path.c_str());
        return kExitFailed;
    default:
        std::fprintf(stderr, "%s\n", keysFileCorruptionText(outcome, path).c_str());
        return kExitFailed;
    }
}

} // namespace velk::cli
