/*
 * Runs the encrypt, decrypt, verify and wipe commands on a list of files and turns what happened
 * into messages and one exit status. The arguments are parsed first, then a key is put into the
 * session, or for verify with a keys file alone, all its keys into a store; only then are the
 * signal handlers installed and the batch built. The batch calls back twice into this code: one
 * callback does the work on a file, the other reports its failure. Both share a tally, which
 * carries verify's findings to the report and to the exit status.
 */
#include "Commands.h"
#include "TerminalMessageBox.h"
#include "TerminalProgress.h"
#include "TerminalText.h"

#include "config/Config.h"
#include "batch/FileBatch.h"
#include "batch/SessionFileJob.h"
#include "cipher/file/VelfFormat.h"
#include "keystore/KeysFile.h"
#include "platform/paths/Paths.h"
#include "platform/secure/SecureObject.h"
#include "platform/signals/StopSignals.h"
#include "platform/ui/MessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace velk::cli {
namespace {

// Goes to standard output with status 0 when asked for, and to standard error with status 2 after
// a usage error. The exit statuses it promises are the constants of Commands.h, so change the two
// together.
const char* const kFileUsage =
    "usage: velk-cli encrypt [OPTIONS] FILE...\n"
    "       velk-cli decrypt [OPTIONS] FILE...\n"
    "       velk-cli verify [--keys PATH [--key ID]] FILE...\n"
    "       velk-cli wipe FILE...\n"
    "\n"
    "encrypt writes FILE.velf beside each file; decrypt writes each FILE.velf back\n"
    "as FILE (the name without its last five characters), refusing a file that the\n"
    "key provably does not open; verify tells whether the key opens each FILE.velf\n"
    "and whether it is intact, writing nothing; wipe overwrites each file 35 times\n"
    "and deletes it, asking nothing.\n"
    "\n"
    "A wipe reaches only the blocks the file system gives back for the file. Where\n"
    "it keeps the old contents elsewhere (copy-on-write file systems such as btrfs,\n"
    "ZFS or bcachefs, copies sharing the blocks, ext4's data=journal), the file is\n"
    "still overwritten and deleted, but it is named as \"deleted but not wiped\" and\n"
    "counts as failed. On solid-state drives the drive itself may keep old copies\n"
    "that no program reaches: only full-disk encryption protects those.\n"
    "\n"
    "options:\n"
    "  --keys PATH --key ID   use key ID (\"0x1a\" or decimal) of the keys file PATH;\n"
    "                         without them, the current key chosen in VELK\n"
    "  --yes                  replace existing outputs without asking\n"
    "  --no                   never replace an existing output\n"
    "  --help                 show this text\n"
    "Without --yes or --no the question is asked on the terminal (No without one).\n"
    "\n"
    "A file that fails is named on standard error with the reason. SIGINT, SIGTERM\n"
    "and SIGHUP stop the work as a cancel does: the file being encrypted or\n"
    "decrypted leaves no output, a wipe finishes its file, and no further file is\n"
    "begun.\n"
    "\n"
    "A signal that comes after the last file was finished changes nothing.\n"
    "\n"
    "verify prints \"intact\" for a file whose check value matches (the key opens it\n"
    "and no byte changed), and \"cannot tell\" for a file without a check value\n"
    "(written by another program or an older VELK), for which only a wrong key that\n"
    "spoils the padded last block can be seen. With --keys and no --key, verify\n"
    "names for each file the key of that keys file that opens it, or says that none\n"
    "does. decrypt warns of each file without a check value: a wrong key or a change\n"
    "cannot be told.\n"
    "\n"
    "Exit status: 0 when every file succeeded, 1 when any failed, 2 for usage errors\n"
    "and, for verify, when no file failed but some could not be told; 128 + N when\n"
    "stopped by signal N before every file was finished.\n";

// The key identifier stays text here, so that a bad one can be quoted back to the user; it is
// parsed when it is checked and again when the key is loaded.
struct FileOptions {
    std::optional<std::string> keysPath;
    std::optional<std::string> keyId;
    int answer = 0; // IDYES, IDNO, or 0 to ask
    bool help = false;
    std::vector<std::string> files;
};

// Fills `options`; false for a usage error (reported). verify takes --keys alone.
bool parseOptions(const std::string& command, const std::vector<std::string>& args, FileOptions& options)
{
    // Set by "--" and never cleared: in `wipe -- --yes` the last word is a file name.
    bool filesOnly = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The empty test must come before a[0] is looked at. A lone "-" is an ordinary file name
        // here, not standard input.
        if (filesOnly || a.empty() || a[0] != '-' || a == "-") {
            options.files.push_back(a);
        } else if (a == "--") {
            filesOnly = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--yes" || a == "--no") {
            const int answer = a == "--yes" ? IDYES : IDNO;
            // Repeating the same answer is harmless; only a contradiction is refused. 0 means that
            // neither option has been seen yet.
            if (options.answer != 0 && options.answer != answer) {
                std::fputs("velk-cli: --yes and --no exclude each other\n", stderr);
                return false;
            }
            options.answer = answer;
        } else if ((a == "--keys" || a == "--key") && i + 1 < args.size()) {
            (a == "--keys" ? options.keysPath : options.keyId) = args[++i];
        } else {
            // Also reached by --keys or --key as the last word, since no value follows. A word
            // that does follow is taken as the value whatever it looks like, so `--keys --yes`
            // names a keys file "--yes".
            std::fprintf(stderr, "velk-cli: unknown or incomplete option '%s'\n",
                         terminalText(a).c_str());
            return false;
        }
    }
    // The one case where half of the pair is enough. `verify --keys k` passes, while `encrypt
    // --keys k` and `verify --key 3` are both refused below.
    const bool everyKey = command == "verify" && options.keysPath && !options.keyId;
    if (options.keysPath.has_value() != options.keyId.has_value() && !everyKey) {
        std::fputs("velk-cli: --keys and --key go together\n", stderr);
        return false;
    }
    // Missing files and a malformed key identifier are left to the caller, which looks at --help
    // first: `encrypt --help` must work without any file.
    return true;
}

// "0x1a" as hexadecimal, anything else as decimal; nothing but digits allowed.
std::optional<std::uint32_t> parseKeyId(const std::string& text)
{
    // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the "x"
    // and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Eight hexadecimal or ten decimal digits hold every 32-bit value, and even 9999999999 fits
    // the 64-bit result, so strtoull cannot overflow. Leading zeros count towards the length:
    // "0x000000001" is refused.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, hex ? 16 : 10);
    // "12z" leaves `end` at the "z". The signs need their own test because strtoull accepts them.
    // Zero is refused since a KeyId of 0 stands for no key in loadKey, and 4294967296 is one past
    // the range.
    if (*end != '\0' || digits[0] == '+' || digits[0] == '-' || value == 0 ||
        value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Puts the named key, or the stored configuration's current key, into the
// session's CurrentKey.
bool loadKey(Session& session, const FileOptions& options)
{
    if (!options.keysPath) {
        if (const std::string problem = configLoadProblemText(LoadConfig(session)); !problem.empty())
            session.services.showMessage(nullptr, problem, kAppTitle, MB_ICONERROR);
        // A problem with the configuration has been shown but does not end the command by itself;
        // what decides is whether a current key is there.
        if (session.CurrentKey.KeyId != 0)
            return true;
        std::fputs("velk-cli: no current key; choose one in VELK or name one with "
                   "--keys PATH --key ID\n", stderr);
        return false;
    }
    // Both dereferences rely on checks made earlier: parseOptions lets --keys stand alone only for
    // verify, which then does not come here, and runFileCommand has already parsed the identifier
    // once with success.
    const std::uint32_t id = *parseKeyId(*options.keyId);
    const std::string& path = *options.keysPath;
    const SecureObject<KeyRecord> record;
    const KeysFileOutcome outcome = FindKeyInFile(expandHome(path), id, *record);
    // The session's key is replaced only on this outcome; after any other it is as it was.
    if (outcome == KeysFileOutcome::Found) {
        session.CurrentKey = *record;
        return true;
    }
    // A keys file without records is reported like one that lacks this key, because one particular
    // key was asked for.
    if (outcome == KeysFileOutcome::NotFound || outcome == KeysFileOutcome::NoRecords)
        std::fprintf(stderr, "velk-cli: key %s not found in %s\n", formatKeyId(id).c_str(),
                     terminalText(path).c_str());
    else if (outcome == KeysFileOutcome::CannotOpen)
        std::fprintf(stderr, "velk-cli: cannot open keys file %s\n", terminalText(path).c_str());
    else
        std::fprintf(stderr, "%s\n", terminalText(keysFileCorruptionText(outcome, path)).c_str());
    return false;
}

// Reads every key of the keys file at `path` into `store`; false (reported) when
// it holds none or cannot be read.
bool loadKeys(const std::string& path, KeyStore& store)
{
    std::uint32_t counter = 0;
    const KeysFileOutcome outcome = LoadKeysFile(expandHome(path), store, counter);
    if (outcome == KeysFileOutcome::Loaded)
        return true;
    // No single key was asked for here, so an empty keys file gets a message of its own.
    if (outcome == KeysFileOutcome::NoRecords)
        std::fprintf(stderr, "velk-cli: no keys in %s\n", terminalText(path).c_str());
    else if (outcome == KeysFileOutcome::CannotOpen)
        std::fprintf(stderr, "velk-cli: cannot open keys file %s\n", terminalText(path).c_str());
    else
        std::fprintf(stderr, "%s\n", terminalText(keysFileCorruptionText(outcome, path)).c_str());
    return false;
}

// The batch gets absolute paths because wipeFile refuses any other. Symbolic links are not
// resolved, so a link still reaches wipeFile as a link and is refused there instead of its target
// being destroyed.
std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // This overload reports an error instead of throwing. On failure the path comes back empty,
    // which wipeFile refuses as not absolute.
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).string();
}

// "key 0x03 (comment)".
std::string keyName(const KeyRecord& record)
{
    std::string name = "key " + formatKeyId(record.KeyId);
    const std::string comment = fieldText(record.Comment, sizeof record.Comment);
    return comment.empty() ? name : name + " (" + comment + ")";
}

// What verify found of the files, for the exit status and the messages.
struct VerifyTally {
    // Stays set once any file could not be told, whatever the later files give.
    bool cannotTell = false;
    // Cleared before each file, and read by the report of that same file.
    std::string failureText; ///< of the last file, when it says more than its reason
};

// A verification that failed without a recorded reason still fails.
FileOutcome failedVerification(FileOutcome& outcome)
{
    // Without a reason the outcome would look like success: the report would stay silent and the
    // exit status could be 0 for a file that was not verified.
    if (outcome.succeeded())
        recordSystemFailure(outcome.failure, EIO);
    return outcome;
}

// Verification says something of every file, success included.
FileOutcome verifyOneFile(const FileBatch& batch, const std::string& path, VerifyTally& tally)
{
    FileOutcome outcome;
    switch (verifyFile(path, batch.key(), batch.job().abort, outcome.failure)) {
    case VerifyResult::Intact:
        std::printf("%s: intact\n", terminalText(path).c_str());
        return outcome;
    case VerifyResult::Unchecked:
        std::printf("%s: cannot tell: no check value (written by another program or an older VELK); "
                    "the key is not refuted, but neither a wrong key nor a change can be told\n",
                    terminalText(path).c_str());
        // No failure is recorded here, so the file is not reported as failed; it shows only in the
        // exit status, as 2 instead of 0.
        tally.cannotTell = true;
        return outcome;
    case VerifyResult::Failed:
        break;
    }
    return failedVerification(outcome);
}

// verify --keys PATH without --key: which key of the file opens each file.
FileOutcome findKeyOfFile(const FileBatch& batch, const KeyStore& store, const std::string& keysPath,
                          const std::string& path, VerifyTally& tally)
{
    // One entry per record, in the store's order: the index that findOpeningKey gives back is used
    // on `store` itself. Skipping or sorting records here would name the wrong key.
    std::vector<FileKey> keys;
    for (const KeyRecord& record : store)
        keys.push_back({record.Algorithm, record.KeyBytes});
    FileOutcome outcome;
    const KeySearch found = findOpeningKey(path, keys, batch.job().abort, outcome.failure);
    switch (found.result) {
    case VerifyResult::Intact:
        std::printf("%s: intact, opened by %s\n", terminalText(path).c_str(),
                    terminalText(keyName(store[*found.key])).c_str());
        return outcome;
    case VerifyResult::Unchecked:
        std::printf("%s: cannot tell: no check value (written by another program or an older VELK), "
                    "so no key can be named\n", terminalText(path).c_str());
        tally.cannotTell = true;
        return outcome;
    case VerifyResult::Failed:
        break;
    }
    failedVerification(outcome);
    // A key that is set despite the failure did open the file, so the contents are at fault. With
    // no key and WrongKey, a change to the file is ruled out only for the current check version.
    // Any other failure leaves the text empty, and the report describes the recorded reason.
    if (found.key)
        tally.failureText = keyName(store[*found.key]) + " opens it, but the file was changed";
    else if (outcome.failure.reason == FileFailure::Reason::WrongKey)
        tally.failureText = "no key of " + keysPath + " opens it" +
                            (found.checkVersion == velf::kCheckVersion ? "" : ", or the file was changed");
    return outcome;
}

// What one command does to one file; verify with a keys file but no key
// (`store` not null) searches that file's keys.
FileOutcome runOnFile(const FileBatch& batch, const std::string& command, const std::string& path,
                      const KeyStore* store, const std::string& keysPath, VerifyTally& tally)
{
    // A null store means that one key was chosen, and the batch holds it.
    if (command == "verify")
        return store ? findKeyOfFile(batch, *store, keysPath, path, tally) : verifyOneFile(batch, path, tally);
    if (command == "encrypt")
        return batch.encrypt(path);
    if (command == "decrypt") {
        FileOutcome outcome = batch.decrypt(path);
        // Only a warning: the tally is not touched, so decrypt still ends with 0 where verify
        // would end with 2 for such a file.
        if (outcome.unchecked)
            std::fprintf(stderr, "velk-cli: %s: warning: no check value (written by another program or "
                                 "an older VELK): VELK cannot tell a wrong key or a change\n",
                         terminalText(path).c_str());
        return outcome;
    }
    // Every command word not matched above ends here and destroys the file, so the caller must
    // pass one of the four known words.
    return batch.wipe(path);
}

// --yes and --no answer the overwrite question before it is asked.
OverwritePolicy overwritePolicy(int answer)
{
    if (answer == IDYES)
        return OverwritePolicy::Replace;
    return answer == IDNO ? OverwritePolicy::Keep : OverwritePolicy::Ask;
}

const char* failureText(const std::string& command, const FileFailure& failure)
{
    // Tested before the command, because this file is already gone: "not wiped" alone would
    // suggest that it is still there.
    if (failure.reason == FileFailure::Reason::OldContentsRemain)
        return "deleted but not wiped";
    if (command == "encrypt")
        return "not encrypted";
    if (command == "decrypt")
        return "not decrypted";
    if (command == "verify")
        return "not verified";
    return "not wiped";
}

} // namespace

int runFileCommand(const std::string& command, const std::vector<std::string>& args)
{
    FileOptions options;
    // A parse error outranks --help: `--help --bogus` prints the usage text as an error.
    if (!parseOptions(command, args, options)) {
        std::fputs(kFileUsage, stderr);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kFileUsage, stdout);
        return kExitOk;
    }
    if (options.files.empty() || (options.keyId && !parseKeyId(*options.keyId))) {
        // The identifier is named only when files were given; otherwise the missing files are the
        // error and the usage text says enough.
        if (!options.files.empty())
            std::fprintf(stderr, "velk-cli: '%s' is no key identifier\n",
                         terminalText(*options.keyId).c_str());
        std::fputs(kFileUsage, stderr);
        return kExitUsage;
    }

    // `services` keeps a pointer to this object, so it must outlive the session and the batch;
    // being declared first, it is destroyed last.
    TerminalMessageBox messages(options.answer);
    Services services;
    services.messages = &messages;
    Session session(services);
    // verify --keys PATH alone searches every key of that file.
    KeyStore store;
    // The command needs no test here: parseOptions has refused --keys alone for all but verify.
    const bool everyKey = options.keysPath && !options.keyId;
    if (everyKey && !loadKeys(*options.keysPath, store))
        return kExitFailed;
    // A wipe needs no key, so it works without a configuration or a chosen key.
    if (command != "wipe" && !everyKey && !loadKey(session, options))
        return kExitFailed;
    installStopSignalHandlers();
    TerminalProgress progress(session.progress);
    // Set through the session because the display is built from session.progress and so cannot
    // exist before the session does.
    session.services.display = &progress;
    // The current key is read here, so loadKey must have run before. In a search through a whole
    // keys file the batch's key is not used; the keys come from `store`.
    FileBatch batch(sessionFileJob(session, progress), session.services, currentFileKey(session),
                    overwritePolicy(options.answer));
    std::vector<std::string> paths;
    for (const std::string& file : options.files)
        paths.push_back(absolutePath(file));
    // Only moves from success to failure: a later file that succeeds does not reset it.
    int exitCode = kExitOk;
    VerifyTally tally;
    batch.run(
        paths,
        [&](const std::string& path) {
            // Otherwise the text of an earlier file would be reported for the next one that fails.
            tally.failureText.clear();
            return runOnFile(batch, command, path, everyKey ? &store : nullptr,
                             options.keysPath.value_or(""), tally);
        },
        [&](const std::string& path, const FileOutcome& outcome) {
            if (outcome.succeeded())
                return;
            // The tally's text wins because it names the key or the keys file, which the recorded
            // reason alone does not.
            const std::string reason =
                tally.failureText.empty() ? describeFileFailure(outcome.failure) : tally.failureText;
            std::fprintf(stderr, "velk-cli: %s: %s: %s\n", terminalText(path).c_str(),
                         failureText(command, outcome.failure), terminalText(reason).c_str());
            exitCode = kExitFailed;
        });
    // Not before the batch has run, since its callbacks read the store through a pointer.
    FreeKeyStore(store);
    // A failure outranks a doubt: one failed and one untellable file give 1, not 2.
    if (exitCode == kExitOk && tally.cannotTell)
        exitCode = kExitCannotTell;
    // A signal during the last file's final flush came after its work was done:
    // what finished is reported as finished, and nothing was stopped.
    if (batch.unfinished()) {
        // Being stopped outranks both results above: SIGINT, signal 2, gives 130 even if an
        // earlier file had failed.
        std::fprintf(stderr, "velk-cli: stopped by signal %d\n", stopSignal());
        exitCode = kExitSignalBase + stopSignal();
    }
    return exitCode;
}

} // namespace velk::cli
