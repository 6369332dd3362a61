// Encrypted-file format and the per-file encryption and decryption.
#include "EngineFixture.h"

#include "cipher/file/CheckValue.h"
#include "cipher/file/VelfFormat.h"
#include "cipher/file/WorkBuffer.h"
#include "platform/files/ViewCopyFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace velk::test {
namespace {

// An encrypted file taken apart. Byte 4 is the partial-block flag, byte 5 the filler length, and
// the cipher blocks run from offset 6 + filler to the end, so a filler of 5 puts the first block
// at offset 11.
struct Layout {
    unsigned partial = 0;
    std::size_t filler = 0;
    std::string blocks; // the cipher blocks
};

// The expectations do not stop the caller: a wrong magic is reported and parsing goes on. A filler
// length that points past the end makes substr throw std::out_of_range, which fails the test.
Layout parse(const std::string& file)
{
    EXPECT_GE(file.size(), velf::kHeaderSize);
    EXPECT_EQ(file.substr(0, 4), "VELK");
    Layout l;
    l.partial = static_cast<unsigned char>(file[4]);
    l.filler = static_cast<unsigned char>(file[5]);
    l.blocks = file.substr(6 + l.filler);
    return l;
}

class EngineFileCipher : public EngineTest {};

TEST_F(EngineFileCipher, RoundTripsEverySizeInBothAlgorithmsByteExactToTheFormat)
{
    const std::size_t chunk = kWorkChunkBytes;
    // The sizes lie on both sides of a cipher block (7, 8, 9), of 4096 and of the work chunk,
    // where an off-by-one in splitting would show. Size 0 must give a header with no blocks at
    // all.
    const std::size_t sizes[] = {0, 1, 7, 8, 9, 13, 16, 4095, 4096, 4097,
                                 chunk - 1, chunk, chunk + 1, chunk + 8, 2 * chunk + 13};
    for (std::uint32_t algorithm : {0u, 1u}) {
        useKey(algorithm);
        for (std::size_t size : sizes) {
            SCOPED_TRACE("algorithm " + std::to_string(algorithm) + " size " + std::to_string(size));
            // The size doubles as the seed, so a file left over from another size could not pass
            // for this one.
            const std::string plain = sampleBytes(size, static_cast<unsigned>(size));
            const std::string path = folder + "f.bin";
            writeFile(path, plain);
            ASSERT_EQ(encryptOne(path), 0);

            const Layout l = parse(readFile(path + ".velf"));
            EXPECT_GE(l.filler, 5u);
            EXPECT_LE(l.filler, 254u);
            EXPECT_EQ(l.partial, size % 8 ? 1u : 0u);
            // The length is rounded up to whole blocks: 13 gives (13 + 7) / 8 * 8 = 16, while 8
            // stays 8 and 0 stays 0. No extra padding block is added when the content already
            // fits.
            ASSERT_EQ(l.blocks.size(), (size + 7) / 8 * 8);
            const std::size_t whole = size / 8 * 8;
            // Compared inside EXPECT_TRUE so that a failure does not print buffers larger than a
            // work chunk.
            EXPECT_TRUE(l.blocks.substr(0, whole) ==
                        cipherWithCurrentKey(plain.substr(0, whole), true));
            // The last block is checked after decryption, not as cipher bytes, because only part
            // of its plain content is fixed: the leftover bytes at the front and their count in
            // byte 7. For size 13 these are bytes 0 to 4 and the value 5; bytes 5 and 6 are not
            // checked.
            if (size % 8) {
                const std::string last = cipherWithCurrentKey(l.blocks.substr(whole), false);
                EXPECT_EQ(last.substr(0, size % 8), plain.substr(whole));
                EXPECT_EQ(static_cast<unsigned char>(last[7]), size % 8);
            }

            // The plain file goes first, so decryption has to create it again and meets no
            // existing output. Both files go at the end of the round for the same reason, which is
            // why no question may have been shown after the loops.
            std::remove(path.c_str());
            ASSERT_EQ(decryptOne(path + ".velf"), 0);
            EXPECT_TRUE(readFile(path) == plain);
            std::remove(path.c_str());
            std::remove((path + ".velf").c_str());
        }
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// The 13 characters split into "Hello, w" and the five left over, "orld!". The second block is
// decrypted alone, which works because a block does not depend on the one before it.
TEST_F(EngineFileCipher, ThirteenBytesGiveTwoBlocksTheSecondPaddedWithItsCount)
{
    const std::string path = folder + "thirteen.txt";
    writeFile(path, "Hello, world!");
    ASSERT_EQ(encryptOne(path), 0);
    const Layout l = parse(readFile(path + ".velf"));
    EXPECT_EQ(l.partial, 1u);
    ASSERT_EQ(l.blocks.size(), 16u);
    const std::string second = cipherWithCurrentKey(l.blocks.substr(8), false);
    EXPECT_EQ(second.substr(0, 5), "orld!");
    EXPECT_EQ(second[7], 5);
}

// Blocks are encrypted independently of each other and of their position, so the 24 letters give
// three identical cipher blocks. Files already written depend on this: chaining the blocks would
// change the format.
TEST_F(EngineFileCipher, EqualPlainBlocksGiveEqualCipherBlocksAcrossRuns)
{
    const std::string path = folder + "same.txt";
    writeFile(path, std::string(24, 'A') + "tail");
    ASSERT_EQ(encryptOne(path), 0);
    const Layout first = parse(readFile(path + ".velf"));
    EXPECT_EQ(first.blocks.substr(0, 8), first.blocks.substr(8, 8));
    EXPECT_EQ(first.blocks.substr(0, 8), first.blocks.substr(16, 8));
    // The output of the first run is still there and the policy is Ask, so the second run needs a
    // Yes to go ahead.
    boxes.answerNext(IDYES);
    ASSERT_EQ(encryptOne(path), 0);
    const Layout second = parse(readFile(path + ".velf"));
    // Each file's blocks are cut out by its own filler length, so the comparison holds even when
    // the two headers differ in length. The fourth block, "tail" with its padding, is left out.
    EXPECT_EQ(first.blocks.substr(0, 24), second.blocks.substr(0, 24));
}

// No answer is queued for the message box, and the test counts on that being taken as a refusal.
// The exact text, caption and style are compared, so a change of wording has to be made here too.
TEST_F(EngineFileCipher, DecliningTheOverwriteLeavesTheOutputAndShowsNothingElse)
{
    const std::string path = folder + "a.txt";
    writeFile(path, "new content");
    writeFile(path + ".velf", "old output");
    EXPECT_EQ(encryptOne(path), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Output file already exists:\n" + path + ".velf\n Overwrite?");
    EXPECT_EQ(boxes.shown[0].caption, "VELK");
    EXPECT_EQ(boxes.shown[0].style, unsigned(MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2))
        << "Enter must not replace an existing output";
    EXPECT_EQ(boxes.shown[0].owner, nullptr);
    EXPECT_EQ(readFile(path + ".velf"), "old output");
    // The question comes before the engine is started, so a refusal never opens the progress
    // window.
    EXPECT_TRUE(progress.log.empty());

    writeFile(folder + "a", "old plain");
    EXPECT_EQ(decryptOne(path + ".velf"), 1);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(readFile(folder + "a"), "old plain");
}

TEST_F(EngineFileCipher, AnOverwritePolicyDecidesWithoutAQuestion)
{
    const std::string path = folder + "a.txt";
    writeFile(path, "new content");
    // Replace comes out as success, Keep as result 1 with the reason Declined. Both are settled
    // without a message box, as the check after the loop confirms.
    for (const OverwritePolicy policy : {OverwritePolicy::Replace, OverwritePolicy::Keep}) {
        const bool replace = policy == OverwritePolicy::Replace;
        SCOPED_TRACE(replace ? "replace" : "keep");
        overwrite = policy;
        writeFile(path + ".velf", "old output");
        EXPECT_EQ(encryptOne(path), replace ? 0 : 1);
        EXPECT_EQ(lastOutcome.failure.reason, replace ? FileFailure::Reason::None : FileFailure::Reason::Declined);
        EXPECT_EQ(readFile(path + ".velf") == "old output", !replace);

        // The decrypted output is the plain file's own name.
        writeFile(path, "old plain");
        // Under Replace the .velf now holds "new content" encrypted, so decrypting it must put
        // that text over "old plain". Under Keep the plain file has to stay as it is.
        EXPECT_EQ(decryptOne(path + ".velf"), replace ? 0 : 1);
        EXPECT_EQ(readFile(path), replace ? "new content" : "old plain");
        // Puts the input back to the same content whichever way the round went.
        writeFile(path, "new content");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Calls encryptFile directly, past FileBatch, which is the part that asks about overwriting. The
// engine itself gets a finished Destination whose second value says whether an existing file may
// be replaced.
TEST_F(EngineFileCipher, TheEngineAsksNothingAndWritesOnlyWhereItIsTold)
{
    const std::string path = folder + "plain.txt";
    writeFile(path, "plain text");
    writeFile(path + ".velf", "older output");
    using Reason = FileFailure::Reason;
    // The order matters: the three refusals run while the older output still exists, and only the
    // last case writes. The source itself is given with replacing allowed, so its refusal cannot
    // come from the file merely existing.
    const struct {
        const char* name;
        Destination destination;
        Reason reason;
    } cases[] = {
        {"an existing file not to be replaced", {path + ".velf", false}, Reason::Declined},
        {"no name at all", {"", true}, Reason::NoOutputName},
        {"the source itself", {path, true}, Reason::OutputIsInput},
        {"an existing file to be replaced", {path + ".velf", true}, Reason::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lastOutcome = encryptFile(path, c.destination, key(), job());
        EXPECT_EQ(lastOutcome.failure.reason, c.reason);
        EXPECT_EQ(lastOutcome.succeeded(), c.reason == Reason::None);
    }
    EXPECT_TRUE(boxes.shown.empty()) << "the engine never asks";
    EXPECT_TRUE(cursor.log.empty()) << "nor sets a cursor";
    EXPECT_EQ(readFile(path), "plain text");
    // Holds because the last case succeeded; the refused cases before it wrote no output.
    EXPECT_EQ(readFile(path + ".velf").substr(0, 4), "VELK");
}

// When a file is replaced, its own permissions win over those of the source. With a usual umask
// the .velf is readable by others, so a result of 0600 can only come from the older plain file.
TEST_F(EngineFileCipher, ReplacingAnOutputKeepsItsPermissions)
{
    const std::string path = folder + "secret.txt";
    writeFile(path, "plain text here");
    ASSERT_EQ(encryptOne(path), 0);
    std::remove(path.c_str());
    writeFile(path, "older plain");
    chmod(path.c_str(), 0600);
    boxes.answerNext(IDYES);
    ASSERT_EQ(decryptOne(path + ".velf"), 0);
    EXPECT_EQ(readFile(path), "plain text here");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// For an output that did not exist before, the source decides the permissions. The mask 07777 also
// covers the set-user, set-group and sticky bits, so none of those may appear on the output
// either.
TEST_F(EngineFileCipher, OutputsTakeThePermissionBitsOfTheirSourceWhateverTheUmask)
{
    // The umask belongs to the whole process, so the old value is kept to be put back for the
    // tests that follow.
    const mode_t previous = umask(022);
    for (mode_t mode : {0600, 0640, 0751, 0604}) {
        SCOPED_TRACE(mode);
        const std::string path = folder + "private.txt";
        writeFile(path, "for my eyes");
        // chmod is not subject to the umask, so the source has exactly the mode under test.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(encryptOne(path), 0);
        struct stat st {};
        ASSERT_EQ(stat((path + ".velf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);

        // The decrypted file follows the encrypted one, not the first original.
        std::remove(path.c_str());
        // Gives the encrypted file a mode of its own, so the two possible sources can be told
        // apart: after a 0640 original, a decrypted file with 0600 must have followed the .velf.
        ASSERT_EQ(chmod((path + ".velf").c_str(), 0600), 0);
        ASSERT_EQ(decryptOne(path + ".velf"), 0);
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // Without this the next mode would meet existing files, bringing up an overwrite question
        // and the rule that a replaced file keeps its permissions.
        std::remove(path.c_str());
        std::remove((path + ".velf").c_str());
    }
    umask(previous);
}

TEST_F(EngineFileCipher, ADecryptedFileIsNoMoreOpenThanTheUmaskAllows)
{
    // The expected mode is that of the .velf with the umask's bits taken away: 0666 with umask 077
    // gives 0600, and with 022 gives 0644. In the last two rows the umask removes nothing, so 0640
    // and 0604 come through unchanged.
    struct {
        mode_t umask;
        mode_t velf;
        mode_t plain;
    } cases[] = {
        {077, 0666, 0600}, // a download or a FAT stick
        {022, 0666, 0644},
        {027, 0640, 0640},
        {0, 0604, 0604},
    };
    const std::string path = folder + "note.txt";
    writeFile(path, "decrypted text");
    ASSERT_EQ(encryptOne(path), 0);
    for (const auto& c : cases) {
        // The trace prints decimal numbers: umask 077 shows as 63 and mode 0666 as 438.
        SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.velf));
        // The output must be new each time, since a replaced file would keep its old permissions
        // and hide the effect of the umask.
        std::remove(path.c_str());
        ASSERT_EQ(chmod((path + ".velf").c_str(), c.velf), 0);
        // Changed only around the one call and put back before the result is asserted, because a
        // failing ASSERT leaves the test at once.
        const mode_t previous = umask(c.umask);
        const int result = decryptOne(path + ".velf");
        umask(previous);
        ASSERT_EQ(result, 0);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.plain);
    }
}

TEST_F(EngineFileCipher, AnUnfinishedOutputHasNoNameUnlessTheFileSystemRefusesThat)
{
    // Refuses unnamed files as file systems without O_TMPFILE do.
    struct NoUnnamedFiles final : FailingFileLayer {
        // Only the request for an unnamed file is refused; other opens go on to the real layer.
        // The engine should then fall back to a temporary file with a name.
        int open(const std::string& path, int flags, mode_t mode) override
        {
            // On Linux O_TMPFILE contains the bits of O_DIRECTORY, so a plain non-zero test would
            // also refuse the opening of a folder. All of its bits have to be present.
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return FailingFileLayer::open(path, flags, mode);
        }
    };
    const std::string path = folder + "named.bin";
    // Several chunks long, so that a percentage is reported while the output is still unfinished.
    writeFile(path, sampleBytes(3 * kWorkChunkBytes));
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // The layer installs itself when constructed and is taken out when destroyed. The optional
        // lets only the second round build one, and its scope ends with the round.
        std::optional<NoUnnamedFiles> refusing;
        if (!unnamed)
            refusing.emplace();
        std::vector<std::string> seen;
        // Takes the folder listing at the first percentage, in the middle of the run. The hook
        // refers to this round's list, so it has to be set again in each round.
        progress.onPercent = [&](unsigned) {
            if (seen.empty())
                seen = folderContents();
        };
        // Used when there is an output to replace, which is first the case in the second round.
        boxes.answerNext(IDYES);
        ASSERT_EQ(encryptOne(path), 0);
        ASSERT_FALSE(seen.empty());
        if (unnamed) {
            EXPECT_EQ(seen, std::vector<std::string>{"named.bin"});
        } else {
            // Beside the output of the first run, which stays until the rename.
            ASSERT_EQ(seen.size(), 3u);
            // The listing is sorted and a dot comes before letters, so the hidden temporary file
            // is the first entry. It stands in the folder of the output, where a rename can put it
            // in place without crossing file systems.
            EXPECT_EQ(seen[0].rfind(".named.bin.velf.", 0), 0u) << seen[0];
        }
        EXPECT_EQ(folderContents(), (std::vector<std::string>{"named.bin", "named.bin.velf"}));
        EXPECT_EQ(readFile(path + ".velf").substr(0, 4), "VELK");
    }
}

// Writing through a link must change the file it leads to and leave the link itself alone. A
// rename onto the link's name would replace the link with a regular file and leave the real file
// old.
TEST_F(EngineFileCipher, AnOutputThatIsALinkIsWrittenBesideItsTarget)
{
    const std::string path = folder + "linked.txt";
    writeFile(path, "through the link");
    mkdir((folder + "store").c_str(), 0700);
    writeFile(folder + "store/real.velf", "old");
    ASSERT_EQ(chmod((folder + "store/real.velf").c_str(), 0640), 0);
    // The target is relative, so it has to be resolved from the folder of the link and not from
    // the current directory.
    ASSERT_EQ(symlink("store/real.velf", (path + ".velf").c_str()), 0);
    boxes.answerNext(IDYES);
    ASSERT_EQ(encryptOne(path), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Output file already exists:\n" + folder + "store/real.velf\n Overwrite?")
        << "the question names the file replaced, not the link";
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and could not tell whether it had been
    // replaced.
    ASSERT_EQ(lstat((path + ".velf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(folder + "store/real.velf").substr(0, 4), "VELK");
    ASSERT_EQ(stat((folder + "store/real.velf").c_str(), &st), 0);
    // The old target had 0640, and the rule that a replaced file keeps its permissions also holds
    // through a link.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"linked.txt", "linked.txt.velf", "store"}));
    // folderContents does not descend into subfolders, so the target's folder is counted
    // separately. One entry means that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "store"),
                            std::filesystem::directory_iterator()),
              1);
}

// Reports the links it is told of as another user's, as a link planted in a
// shared folder would be.
class ForeignLinks final : public FailingFileLayer {
public:
    // Changing the real owner of a link needs privileges, so only the reported owner is changed,
    // to an id that differs from the user's own. The path must match an entry of the list
    // character for character; everything else passes through as it is.
    int lstat(const std::string& path, struct stat* st) override
    {
        const int result = FailingFileLayer::lstat(path, st);
        if (result == 0 && S_ISLNK(st->st_mode) && std::count(foreign.begin(), foreign.end(), path))
            st->st_uid = ::getuid() + 1;
        return result;
    }
    std::vector<std::string> foreign;
};

// Covers both directions under Ask and under Replace, since neither a Yes nor a policy may lead
// the engine through such a link. The file the link points at would otherwise be overwritten with
// the user's own rights.
TEST_F(EngineFileCipher, AnotherUsersLinkAtTheOutputIsNeverWrittenThrough)
{
    const std::string plain = folder + "report";
    const std::string important = folder + "private/important.txt";
    mkdir((folder + "private").c_str(), 0700);
    writeFile(plain, "the report");
    // Makes the encrypted file that the decrypting rounds copy, before any links are reported as
    // foreign.
    ASSERT_EQ(encryptOne(plain), 0);
    writeFile(plain, "the report");
    for (const OverwritePolicy policy : {OverwritePolicy::Ask, OverwritePolicy::Replace}) {
        for (const bool encrypt : {true, false}) {
            SCOPED_TRACE(std::string(encrypt ? "encrypt" : "decrypt") +
                         (policy == OverwritePolicy::Ask ? ", asking" : ", replacing unasked"));
            // Encrypting writes beside the plain file, decrypting beside the .velf.
            const std::string source = encrypt ? folder + "in/report" : folder + "in/report.velf";
            const std::string link = encrypt ? source + ".velf" : folder + "in/report";
            // Each round starts with a new folder, because symlink fails when its name is already
            // taken.
            std::filesystem::remove_all(folder + "in");
            mkdir((folder + "in").c_str(), 01777);
            if (encrypt)
                writeFile(source, "the report");
            else
                std::filesystem::copy_file(plain + ".velf", source);
            writeFile(important, "keep me");
            ASSERT_EQ(symlink(important.c_str(), link.c_str()), 0);
            ForeignLinks layer;
            layer.foreign = {link};
            overwrite = policy;
            boxes.shown.clear();
            progress.log.clear();
            // Any question would be answered with Yes, so a failure cannot be a declined overwrite
            // in disguise.
            boxes.onShow = [](const ShownMessage&) { return IDYES; };
            EXPECT_EQ(encrypt ? encryptOne(source) : decryptOne(source), 1);
            EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::ForeignLink);
            EXPECT_TRUE(boxes.shown.empty()) << "asked about a file that is never written";
            EXPECT_EQ(readFile(important), "keep me");
            struct stat st {};
            // Calls the system directly, past the layer that alters owners, to see what is really
            // on the disk.
            ASSERT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
            // The refusal comes before the progress window is started, unlike failures to open a
            // file, which start and then hide it.
            EXPECT_TRUE(progress.log.empty());
        }
    }
}

TEST_F(EngineFileCipher, DoomedOutputsFailBeforeAnyWorkAndSayWhy)
{
    writeFile(folder + "in.txt", sampleBytes(100));
    mkdir((folder + "in.txt.velf").c_str(), 0700);
    // With the five characters of ".velf" the name grows to 256 bytes, one more than the 255 that
    // common Linux file systems allow. The input itself, at 251, can still be created.
    const std::string longName(251, 'n');
    writeFile(folder + longName, sampleBytes(100));
    writeFile(folder + "out", sampleBytes(100));
    overwrite = OverwritePolicy::Replace;
    // Creates out.velf; the plain file is then swapped for a folder of the same name, so that
    // decryption finds its output name taken by a folder.
    ASSERT_EQ(encryptOne(folder + "out"), 0);
    std::remove((folder + "out").c_str());
    mkdir((folder + "out").c_str(), 0700);
    struct {
        std::string input;
        bool encrypt;
        int error;
    } cases[] = {{folder + "in.txt", true, EISDIR},
                 {folder + longName, true, ENAMETOOLONG},
                 {folder + "out.velf", false, EISDIR}};
    for (const auto& c : cases) {
        // Cut to 12 characters to keep the long name out of the trace.
        SCOPED_TRACE(c.input.substr(folder.size(), 12));
        progress.log.clear();
        EXPECT_EQ(c.encrypt ? encryptOne(c.input) : decryptOne(c.input), 1);
        // There is no "begin" step: processing never started, so a large input would not be worked
        // through only to fail at the end.
        EXPECT_EQ(progress.steps(),
                  (std::vector<std::string>{"start " + c.input + " keepOk=0", "stop", "hide"}));
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::System);
        EXPECT_EQ(lastOutcome.failure.error, c.error);
    }
    EXPECT_TRUE(boxes.shown.empty());
    // The three inputs and the two folders. A sixth entry would be a forgotten temporary file.
    EXPECT_EQ(folderContents().size(), 5u);
}

// Five characters are removed without looking at what they are, and they are counted as UTF-8
// characters, not bytes. Cutting by bytes could split a letter and leave a name that is not valid
// text.
TEST_F(EngineFileCipher, DecryptedNamesLoseTheLastFiveCharactersWhateverTheyAre)
{
    EXPECT_EQ(decryptedOutputPath("/d/report.doc.velf"), "/d/report.doc");
    EXPECT_EQ(decryptedOutputPath("/d/report.docabcde"), "/d/report.doc");
    EXPECT_EQ(decryptedOutputPath("/d/x.velf"), "/d/x");
    EXPECT_EQ(decryptedOutputPath("/d/\xC3\xA9t\xC3\xA9.velf"), "/d/\xC3\xA9t\xC3\xA9");
    // The five characters removed here take seven bytes: two letters of two bytes each and three
    // of one.
    EXPECT_EQ(decryptedOutputPath("/d/n\xC3\xA9\xC3\xA9.vl\xC3\xA9"), "/d/n\xC3\xA9");
    // Each byte outside a well-formed sequence counts as one character.
    EXPECT_EQ(decryptedOutputPath("/d/report\x80\x80\x80\x80\x80"), "/d/report");
    // C3 80 is a well-formed pair and counts once, the three 80 bytes after it count singly, and
    // the letter b is the fifth, leaving only a.
    EXPECT_EQ(decryptedOutputPath("/d/ab\xC3\x80\x80\x80\x80"), "/d/a");
    EXPECT_EQ(decryptedOutputPath("/d/xy\xC0\xAF\xED\xA0\x80"), "/d/xy"); // overlong, surrogate
    // The four-byte sequence is one character and the four letters make five. The literal is split
    // because the compiler would read the letters after \x80 as more hexadecimal digits.
    EXPECT_EQ(decryptedOutputPath("/d/k\xF0\x9F\x98\x80" "abcd"), "/d/k");
    // Nothing of the name would remain: no output rather than a file elsewhere.
    EXPECT_EQ(decryptedOutputPath("/dir/.velf"), "");
    // With fewer than five characters the cut would reach into the folder's part of the path.
    EXPECT_EQ(decryptedOutputPath("/dir/abc"), "");
    EXPECT_EQ(encryptedOutputPath("/d/report.doc"), "/d/report.doc.velf");

    // The shortest name that still works: one character remains once the ending is gone.
    const std::string path = folder + "x.velf";
    writeFile(folder + "x", "12345678");
    ASSERT_EQ(encryptOne(folder + "x"), 0);
    std::remove((folder + "x").c_str());
    ASSERT_EQ(decryptOne(path), 0);
    EXPECT_EQ(readFile(folder + "x"), "12345678");

    writeFile(folder + "abc", "whatever");
    EXPECT_EQ(decryptOne(folder + "abc"), 1);
}

TEST_F(EngineFileCipher, ViewCopiesOfSameNamedFilesKeepTheirNamesInFoldersOfTheirOwn)
{
    // Two Views at once, of docs/same.txt.velf and other/same.txt.velf.
    std::filesystem::create_directories(folder + "docs");
    std::filesystem::create_directories(folder + "other");
    writeFile(folder + "docs/same.txt", "the first");
    writeFile(folder + "other/same.txt", "the second");
    ASSERT_EQ(encryptOne(folder + "docs/same.txt"), 0);
    ASSERT_EQ(encryptOne(folder + "other/same.txt"), 0);
    // Both folders exist at the same time, as with two open views, so a clash between copies of
    // the same name would show.
    const ViewCopyFolder first;
    const ViewCopyFolder second;
    const std::string firstCopy = ViewTempPath(folder + "docs/same.txt.velf", first.path());
    const std::string secondCopy = ViewTempPath(folder + "other/same.txt.velf", second.path());
    EXPECT_EQ(firstCopy, first.path() + "same.txt") << "the viewer shows the file's own name";
    EXPECT_EQ(secondCopy, second.path() + "same.txt");
    EXPECT_EQ(ViewTempPath(folder + "docs/same.txt.velf", ""), "") << "no folder, no copy";

    // Something planted at a copy's name is replaced, never written through.
    const std::string victim = folder + "victim";
    writeFile(victim, "untouched");
    // The link stands where the first copy is to go. If the engine opened that name for writing,
    // the text would land in the victim file.
    ASSERT_EQ(symlink(victim.c_str(), firstCopy.c_str()), 0);
    ASSERT_EQ(decryptForView(folder + "docs/same.txt.velf", first.path()), 0);
    ASSERT_EQ(decryptForView(folder + "other/same.txt.velf", second.path()), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_EQ(readFile(firstCopy), "the first") << "a second View never touches the first one's copy";
    EXPECT_EQ(readFile(secondCopy), "the second");
    for (const std::string& copy : {firstCopy, secondCopy}) {
        // lstat does not follow links, so a regular file here proves that the planted link is
        // gone. The mode must be 0600 even when the .velf is readable by others.
        struct stat st {};
        ASSERT_EQ(lstat(copy.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ::unlink(copy.c_str());
    }
}

// Each input is given to decryption and then to verification, which must agree on the reason.
// Inputs without the magic are NotEncrypted, those with an impossible structure Damaged, and those
// whose padding count makes no sense WrongKey.
TEST_F(EngineFileCipher, WhatIsProvablyNoGoodDecryptionFailsWithItsReasonAndNoOutput)
{
    using Reason = FileFailure::Reason;
    // The length is given because the literal contains a zero byte, at which the string would
    // otherwise end. The filler is a separate literal since the letter f is a hexadecimal digit
    // and would be read as part of \x05.
    const std::string fiveFiller = std::string("VELK\x00\x05", 6) + "fffff";
    const std::string partialHeader = std::string("VELK\x01\x05", 6) + "fffff";
    std::string futureCheck = std::string("VELK\x00", 5) + char(60) + std::string(60, 'r');
    // The filler starts at offset 6, and the marker there announces a check value. The version set
    // below it is expected to be refused as damage, not passed over as if the file had no check
    // value.
    std::copy(std::begin(velf::kCheckMarker), std::end(velf::kCheckMarker), futureCheck.begin() + 6);
    futureCheck[6 + velf::kCheckVersionOffset] = 3;
    // The damaged ones break one rule each: a missing filler length, 200 filler bytes announced
    // with 100 present, three bytes beyond whole blocks, a flag other than 0 or 1, a partial block
    // announced with no block there, and an unknown version. The last two decrypt to a final byte
    // of 0 and 8, while a real count lies between 1 and 7.
    const struct {
        const char* name;
        std::string bytes;
        Reason reason;
    } cases[] = {
        {"text.velf", "thirty bytes of plain old text", Reason::NotEncrypted},
        {"three.velf", "VEL", Reason::NotEncrypted},
        {"five.velf", std::string("VELK\x00", 5), Reason::Damaged},
        {"short.velf", std::string("VELK\0\xC8", 6) + std::string(100, 'f'), Reason::Damaged},
        {"piece.velf", fiveFiller + cipherWithCurrentKey(sampleBytes(16), true) + "xyz", Reason::Damaged},
        {"flag.velf", std::string("VELK\x02\x05", 6) + "fffff" + std::string(8, 'b'), Reason::Damaged},
        {"noblock.velf", partialHeader, Reason::Damaged},
        {"version.velf", futureCheck + cipherWithCurrentKey(sampleBytes(8), true), Reason::Damaged},
        {"count0.velf", partialHeader + cipherWithCurrentKey(std::string(7, 'p') + '\0', true), Reason::WrongKey},
        {"count8.velf", partialHeader + cipherWithCurrentKey(sampleBytes(8) + std::string(7, 'p') + '\x08', true),
         Reason::WrongKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(folder + c.name, c.bytes);
        EXPECT_EQ(decryptOne(folder + c.name), 1);
        EXPECT_EQ(lastOutcome.failure.reason, c.reason);
        // The names all end in ".velf", so taking off five characters gives the output name that
        // must not exist.
        EXPECT_FALSE(fileExists(folder + std::string(c.name).substr(0, std::string(c.name).size() - 5)));
        EXPECT_EQ(progress.steps().back(), "hide");
        // verifyOne clears lastOutcome first, so the reason checked next is its own and not left
        // over from the decryption.
        EXPECT_EQ(verifyOne(folder + c.name), VerifyResult::Failed);
        EXPECT_EQ(lastOutcome.failure.reason, c.reason);
        std::remove((folder + c.name).c_str());
    }
    EXPECT_TRUE(folderContents().empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// Puts the written check value's version back when the test ends.
class ScopedCheckVersion {
public:
    // The version is a setting outside the fixture, so it would carry over into later tests. The
    // destructor sets the default, not the value found before, so these objects must not be
    // nested.
    explicit ScopedCheckVersion(std::uint8_t version) { setWrittenCheckVersion(version); }
    ~ScopedCheckVersion() { setWrittenCheckVersion(velf::kCheckVersion); }
    ScopedCheckVersion(const ScopedCheckVersion&) = delete;
    ScopedCheckVersion& operator=(const ScopedCheckVersion&) = delete;
};

// Runs the same changes against both versions of the check value. The 1000 bytes are 125 whole
// blocks, so there is no padding count that could give a wrong key away.
TEST_F(EngineFileCipher, CheckValueRefusesAWrongKeyAndEveryChangedAddedOrRemovedByte)
{
    using Reason = FileFailure::Reason;
    // 1000 bytes: no padded block, so only the check value can tell.
    const std::string plain = sampleBytes(1000);
    const std::string path = folder + "data.bin";
    overwrite = OverwritePolicy::Replace;
    for (const std::uint8_t version : {velf::kCheckVersion, velf::kCheckVersionHmac}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const ScopedCheckVersion writing(version);
        writeFile(path, plain);
        useKey(1, 1);
        ASSERT_EQ(encryptOne(path), 0);
        std::remove(path.c_str());
        const std::string good = readFile(path + ".velf");
        // Makes sure that the version asked for was really written; otherwise both rounds could
        // test the same format unnoticed.
        ASSERT_EQ(static_cast<std::uint8_t>(good[6 + velf::kCheckVersionOffset]), version);
        EXPECT_EQ(verifyOne(path + ".velf"), VerifyResult::Intact);

        // First another key of the same algorithm, then the same key bytes under the other
        // algorithm, so the algorithm has to count as part of the key.
        for (auto [algorithm, seed] : {std::pair{1u, 2}, std::pair{0u, 1}}) {
            useKey(algorithm, static_cast<std::uint8_t>(seed));
            EXPECT_EQ(decryptOne(path + ".velf"), 1);
            EXPECT_EQ(lastOutcome.failure.reason, Reason::WrongKey);
            EXPECT_EQ(verifyOne(path + ".velf"), VerifyResult::Failed);
            EXPECT_EQ(lastOutcome.failure.reason, Reason::WrongKey);
        }
        // Back to the right key, so that the failures below come from the changed bytes alone.
        useKey(1, 1);

        // With a key-check value the right key is known, so a change is a damage;
        // without one (the HMAC) a change and a wrong key look alike. Changes in
        // the header before the salt fail for reasons of their own.
        const std::size_t keyCheckAt = velf::kFillerOffset + velf::kKeyCheckOffset;
        // Each entry holds a description, the changed file and the expected reason. None stands
        // for a failure whose reason is left open, not for success.
        std::vector<std::tuple<std::string, std::string, Reason>> damaged;
        // Every byte of header and filler, and of the blocks one in each block.
        const std::size_t blockStart = good.size() - 1000;
        // Starts after the magic, whose loss makes a file count as not encrypted. The step of 7 is
        // shorter than a block, so no block is skipped: offsets 0, 7, 14 and 21 fall into blocks
        // 0, 0, 1 and 2.
        for (std::size_t at = velf::kMagicOffset + sizeof velf::kMagic; at < good.size();
             at += at < blockStart ? 1 : 7) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
            // Another salt or key-check value tells of another key.
            Reason reason = Reason::WrongKey;
            // Beyond the key-check value only content is left, so the key is already proven right
            // and the change must be reported as damage.
            if (version == velf::kCheckVersion && at >= keyCheckAt + velf::kKeyCheckSize)
                reason = Reason::Damaged;
            damaged.emplace_back("bit flipped at " + std::to_string(at), bytes,
                                 at < velf::kFillerOffset + velf::kCheckSaltOffset ? Reason::None : reason);
        }
        const std::size_t blocks = blockStart;
        // The header still announces the old filler length, so everything behind the gap moves up
        // by one and 999 bytes remain for the blocks, which is not a multiple of 8.
        damaged.emplace_back("filler byte removed", good.substr(0, 80) + good.substr(81), Reason::None);
        // Adding or removing a whole block keeps the length a multiple of 8, so the structure
        // looks right and the check value has to notice.
        damaged.emplace_back("block appended", good + good.substr(blocks, 8), Reason::None);
        damaged.emplace_back("last block removed", good.substr(0, good.size() - 8), Reason::None);
        // The swapped blocks still decrypt without error, each on its own, and the length is
        // unchanged. Only a check value that depends on the order of the blocks can refuse this
        // file.
        damaged.emplace_back("two blocks swapped",
                             good.substr(0, blocks) + good.substr(blocks + 8, 8) + good.substr(blocks, 8) +
                                 good.substr(blocks + 16),
                             version == velf::kCheckVersion ? Reason::Damaged : Reason::WrongKey);
        for (const auto& [name, bytes, reason] : damaged) {
            SCOPED_TRACE(name);
            writeFile(path + ".velf", bytes);
            ASSERT_EQ(decryptOne(path + ".velf"), 1);
            EXPECT_NE(lastOutcome.failure.reason, Reason::None);
            if (reason != Reason::None) {
                EXPECT_EQ(lastOutcome.failure.reason, reason);
            }
            ASSERT_FALSE(fileExists(path));
            EXPECT_EQ(verifyOne(path + ".velf"), VerifyResult::Failed);
            if (reason != Reason::None) {
                EXPECT_EQ(lastOutcome.failure.reason, reason);
            }
        }
        // The unchanged file has to open again, which shows that the refusals above came from the
        // changes and not from the setup.
        writeFile(path + ".velf", good);
        ASSERT_EQ(decryptOne(path + ".velf"), 0);
        // Tells that the check value was compared, not that the file was accepted without one.
        EXPECT_FALSE(lastOutcome.unchecked);
        EXPECT_TRUE(readFile(path) == plain);
    }
}

TEST_F(EngineFileCipher, AWrongKeyIsRefusedFromTheKeyCheckValueBeforeAnyBlockIsRead)
{
    const std::string path = folder + "big.bin";
    writeFile(path, sampleBytes(3 * kWorkChunkBytes + 5));
    useKey(1, 1);
    ASSERT_EQ(encryptOne(path), 0);
    std::remove(path.c_str());
    // Byte 5 holds the filler length, so this is the offset of the first cipher block and the most
    // that may be read before the key is refused.
    const std::size_t headerLength = 6 + static_cast<unsigned char>(readFile(path + ".velf")[5]);

    useKey(1, 2);
    const ViewCopyFolder viewFolder;
    for (const bool forView : {false, true}) {
        SCOPED_TRACE(forView ? "view" : "beside");
        progress.log.clear();
        // Serves only as a counter here: with its limits left at -1 it makes no call fail. A new
        // one per round starts again at zero.
        FailingFileLayer files;
        EXPECT_EQ(forView ? decryptForView(path + ".velf", viewFolder.path()) : decryptOne(path + ".velf"), 1);
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::WrongKey);
        EXPECT_LE(files.bytesRead.load(), static_cast<long long>(headerLength));
        // No output was begun: the window went from its start straight to hidden.
        const std::vector<std::string> steps = progress.steps();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), "begin cancel=1"), 0) << ::testing::PrintToString(steps);
        EXPECT_EQ(steps.back(), "hide");
    }
    // The layers in the loop are gone by now. That matters because each one clears the routing
    // when it is destroyed, so two must not overlap.
    FailingFileLayer files;
    EXPECT_EQ(verifyOne(path + ".velf"), VerifyResult::Failed);
    EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::WrongKey);
    EXPECT_LE(files.bytesRead.load(), static_cast<long long>(headerLength));
    EXPECT_TRUE(folderContents() == std::vector<std::string>{"big.bin.velf"});
}

TEST_F(EngineFileCipher, AmongSeveralKeysTheOneThatOpensAFileIsNamed)
{
    using Reason = FileFailure::Reason;
    const std::string path = folder + "named.bin";
    std::vector<KeyRecord> records;
    for (const auto& [algorithm, seed] : {std::pair{0u, 1}, std::pair{1u, 2}, std::pair{1u, 3}}) {
        useKey(algorithm, static_cast<std::uint8_t>(seed));
        records.push_back(currentKey);
    }
    std::vector<FileKey> keys;
    for (const KeyRecord& r : records)
        keys.push_back({r.Algorithm, r.KeyBytes});
    // The opening key is left out, while one with the same algorithm and other bytes stays in, so
    // matching the algorithm alone is not enough.
    const std::vector<FileKey> others = {keys[0], keys[2]};
    overwrite = OverwritePolicy::Replace;
    for (const std::uint8_t version : {velf::kCheckVersion, velf::kCheckVersionHmac}) {
        SCOPED_TRACE("version " + std::to_string(version));
        const ScopedCheckVersion writing(version);
        writeFile(path, sampleBytes(1000));
        // The middle record is used, so index 1 cannot come from simply taking the first or the
        // last key.
        currentKey = records[1];
        ASSERT_EQ(encryptOne(path), 0);

        KeySearch found = findOpeningKey(path + ".velf", keys, {}, lastOutcome.failure);
        EXPECT_EQ(found.result, VerifyResult::Intact);
        EXPECT_EQ(found.key, std::optional<std::size_t>{1});
        found = findOpeningKey(path + ".velf", others, {}, lastOutcome.failure);
        EXPECT_EQ(found.result, VerifyResult::Failed);
        EXPECT_EQ(lastOutcome.failure.reason, Reason::WrongKey);
        EXPECT_FALSE(found.key);
        // keyCheckMatch relies on the key-check value. The HMAC version has none, so no key is
        // named there even though findOpeningKey finds the right one by checking the content.
        EXPECT_EQ(keyCheckMatch(path + ".velf", keys),
                  version == velf::kCheckVersion ? std::optional<std::size_t>{1} : std::nullopt);
        EXPECT_FALSE(keyCheckMatch(path + ".velf", others));

        // Changes the last byte of the last block. With a key-check value the key is still named
        // and the file called damaged; without one only the failure itself is expected, since a
        // change then looks like a wrong key.
        std::string changed = readFile(path + ".velf");
        changed.back() = static_cast<char>(changed.back() ^ 1);
        writeFile(path + ".velf", changed);
        found = findOpeningKey(path + ".velf", keys, {}, lastOutcome.failure);
        EXPECT_EQ(found.result, VerifyResult::Failed);
        if (version == velf::kCheckVersion) {
            EXPECT_EQ(found.key, std::optional<std::size_t>{1});
            EXPECT_EQ(lastOutcome.failure.reason, Reason::Damaged);
        }
    }
    // Version 0 writes a file without a check value, and the 1000 bytes leave no padding count to
    // test either. No key can be confirmed or ruled out, so the result is Unchecked and none is
    // named.
    const ScopedCheckVersion writing(0);
    ASSERT_EQ(encryptOne(path), 0);
    const KeySearch found = findOpeningKey(path + ".velf", keys, {}, lastOutcome.failure);
    EXPECT_EQ(found.result, VerifyResult::Unchecked);
    EXPECT_FALSE(found.key);
}

TEST_F(EngineFileCipher, AnOutputThatLeadsToTheInputIsRefusedBeforeAnyQuestion)
{
    const std::string plain = sampleBytes(100);
    writeFile(folder + "a", plain);
    // Encrypting a would write through the link onto a itself, and decrypting a.velf would replace
    // the file it is reading from. Both names have to be compared by the file they lead to, not by
    // their text.
    ASSERT_EQ(symlink((folder + "a").c_str(), (folder + "a.velf").c_str()), 0);
    EXPECT_EQ(encryptOne(folder + "a"), 1);
    EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::OutputIsInput);
    EXPECT_EQ(decryptOne(folder + "a.velf"), 1);
    EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::OutputIsInput);
    EXPECT_TRUE(readFile(folder + "a") == plain);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(progress.log.empty());
}

TEST_F(EngineFileCipher, FilesThatCannotBeOpenedFailWithTheWindowHidden)
{
    mkdir((folder + "dir").c_str(), 0700);
    mkdir((folder + "dir2.velf").c_str(), 0700);
    // A missing file and a folder, once for each direction. Unlike a refused output name, these
    // are found only after the window has started, so it has to be stopped and hidden again.
    struct {
        std::string input;
        bool encrypt;
    } cases[] = {{folder + "missing", true}, {folder + "dir", true},
                 {folder + "missing.velf", false}, {folder + "dir2.velf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        progress.log.clear();
        EXPECT_EQ(c.encrypt ? encryptOne(c.input) : decryptOne(c.input), 1);
        EXPECT_EQ(progress.steps(),
                  (std::vector<std::string>{"start " + c.input + " keepOk=0", "stop", "hide"}));
        EXPECT_FALSE(progressBusy);
        EXPECT_FALSE(cursor.busy);
    }
    EXPECT_TRUE(boxes.shown.empty());
    // Only the two folders made above may be there, so not even an empty output was created.
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"dir", "dir2.velf"}));
}

TEST_F(EngineFileCipher, ProgressFollowsTheProtocolAndOnlyGrows)
{
    const std::string path = folder + "big.bin";
    writeFile(path, sampleBytes(3 * kWorkChunkBytes + 5));
    // Stands for values left by an earlier run. elapsedSeconds is checked to be 0 afterwards,
    // which needs a reset by the engine.
    elapsedSeconds = 99;
    remainingSeconds = 99;
    ASSERT_EQ(encryptOne(path), 0);
    EXPECT_EQ(progress.steps(), (std::vector<std::string>{"start " + path + " keepOk=0",
                                                          "begin cancel=1", "stop", "finished",
                                                          "completed ok=1"}));
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    // Together with the sorting above this proves that each percentage is larger than the one
    // before, so the display is never sent the same value twice.
    EXPECT_EQ(std::adjacent_find(progress.percents.begin(), progress.percents.end()),
              progress.percents.end());
    EXPECT_EQ(progress.percents.back(), 100u);
    EXPECT_EQ(progress.percents.front(), 1u);
    EXPECT_EQ(elapsedSeconds, 0u);
    EXPECT_FALSE(progressBusy);
    EXPECT_TRUE(cursor.log.empty()) << "the cursor is the windows' business";

    // With more than one file selected the display is hidden after each file.
    progress.log.clear();
    std::remove(path.c_str());
    FileBatch twoFiles(job(), testServices(), key(), OverwritePolicy::Replace);
    // The same file is given twice. The second decryption finds the output of the first, which
    // Replace lets it overwrite without a question.
    twoFiles.run({path + ".velf", path + ".velf"}, [&](const std::string& p) { return twoFiles.decrypt(p); });
    ASSERT_EQ(twoFiles.succeeded().size(), 2u);
    const std::vector<std::string> steps = progress.steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "hide"), 2);
    EXPECT_EQ(steps.back(), "hide");
    // The result is shown before the display is hidden, in this order for the last file.
    EXPECT_EQ(steps[steps.size() - 2], "completed ok=1");
}

TEST_F(EngineFileCipher, AbortLeavesNoOutputAndAnyOldOneIntact)
{
    const std::string path = folder + "long.bin";
    writeFile(path, sampleBytes(4 * kWorkChunkBytes));
    // Cancel is pressed from within the first progress report, so the run stops at a known place
    // and not after some time.
    progress.onPercent = [this](unsigned percent) {
        if (percent >= 1)
            abortRequested = true;
    };
    EXPECT_EQ(encryptOne(path), 1);
    // After Cancel no further percentage may be reported, although three more chunks' worth of
    // input could still be read.
    EXPECT_EQ(progress.percents, std::vector<unsigned>{1});
    EXPECT_EQ(folderContents(), std::vector<std::string>{"long.bin"});
    EXPECT_EQ(progress.steps().back(), "finished"); // Cancel hid the window itself
    EXPECT_FALSE(progressBusy);

    // Decryption: the plain file of an earlier run stays as it was.
    progress.onPercent = nullptr;
    // The job points at this flag, so leaving it set would cancel the encryption that prepares the
    // second half.
    abortRequested = false;
    ASSERT_EQ(encryptOne(path), 0);
    writeFile(path, "previous plain file");
    progress.onPercent = [this](unsigned) { abortRequested = true; };
    // The overwrite is agreed to, so the old plain file survives because the run was cancelled and
    // not because the question was declined.
    boxes.answerNext(IDYES);
    EXPECT_EQ(decryptOne(path + ".velf"), 1);
    EXPECT_EQ(readFile(path), "previous plain file");
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"long.bin", "long.bin.velf"}));
}

// An output takes its final name only after it has been written, flushed and renamed. Each case
// breaks one of these steps, and the old file must still be whole.
TEST_F(EngineFileCipher, FailedWritesFlushesOrRenamesLeaveTheOldOutputIntact)
{
    const std::string path = folder + "doc.txt";
    const std::string plain = sampleBytes(kWorkChunkBytes * 2 + 3);
    writeFile(path, plain);
    ASSERT_EQ(encryptOne(path), 0);
    const std::string goodEncrypted = readFile(path + ".velf");

    // The midway case accepts one chunk and 100 bytes: the write that crosses the limit is cut
    // short and the next one fails with ENOSPC. This catches code that treats a short write as
    // complete.
    struct Failure {
        const char* name;
        std::function<void(FailingFileLayer&)> arm;
    } failures[] = {
        {"write at once", [](FailingFileLayer& l) { l.failWritesAfter = 0; }},
        {"write midway", [](FailingFileLayer& l) { l.failWritesAfter = kWorkChunkBytes + 100; }},
        {"flush", [](FailingFileLayer& l) { l.failFsync = true; }},
        {"rename", [](FailingFileLayer& l) { l.failRename = true; }},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        {
            // Lives in a block of its own so that the real file layer is back before the results
            // are examined.
            FailingFileLayer layer;
            f.arm(layer);
            boxes.answerNext(IDYES);
            EXPECT_EQ(decryptOne(path + ".velf"), 1);
            // The count runs on across calls. Without this reset the midway limit would already be
            // used up, and the encryption would fail at its first write.
            layer.written = 0;
            boxes.answerNext(IDYES);
            EXPECT_EQ(encryptOne(path), 1);
        }
        EXPECT_TRUE(readFile(path) == plain);
        EXPECT_TRUE(readFile(path + ".velf") == goodEncrypted);
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::System);
        // Told apart by the first letter of the case name: those starting with w run out of space,
        // the others report EIO. A new case has to be named to suit.
        EXPECT_EQ(lastOutcome.failure.error, f.name[0] == 'w' ? ENOSPC : EIO);
        EXPECT_EQ(folderContents(), (std::vector<std::string>{"doc.txt", "doc.txt.velf"}));
        EXPECT_EQ(progress.steps().back(), "hide");
        EXPECT_FALSE(progressBusy);
    }

    // Without an old output there is nothing under the final name afterwards.
    std::remove((path + ".velf").c_str());
    FailingFileLayer layer;
    // Less than the output needs, so writing begins and then breaks off with part of the content
    // already accepted.
    layer.failWritesAfter = 1000;
    EXPECT_EQ(encryptOne(path), 1);
    EXPECT_EQ(folderContents(), std::vector<std::string>{"doc.txt"});
}

} // namespace
} // namespace velk::test
