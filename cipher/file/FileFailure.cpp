/*
 * Records how a per-file call failed and later turns that record into text for a user. The
 * recorders all end in one assignment, so the latest one wins, except that recordUnfinishedRun()
 * spares a reason already there unless the run was aborted. The text is chosen by reason first,
 * and by errno only for System.
 */
#include "FileFailure.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace velk {

void recordFileFailure(FileFailure& failure, FileFailure::Reason reason, int error)
{
    // An errno passed with any reason but System is dropped: Declined with error 13 is stored as
    // {Declined, 0}.
    failure = {reason, reason == FileFailure::Reason::System ? error : 0};
}

void recordSystemFailure(FileFailure& failure, int error)
{
    recordFileFailure(failure, FileFailure::Reason::System, error);
}

void recordUnfinishedRun(FileFailure& failure, bool aborted, int outputError)
{
    // The abort is tested first, so Cancelled replaces even a reason recorded earlier.
    if (aborted)
        recordFileFailure(failure, FileFailure::Reason::Cancelled);
    else if (failure.reason == FileFailure::Reason::None)
        recordSystemFailure(failure, outputError);
}

std::string describeFileFailure(const FileFailure& failure)
{
    using Reason = FileFailure::Reason;
    switch (failure.reason) {
    case Reason::None:
        return {};
    case Reason::Declined:
        return "output exists and was kept";
    case Reason::Cancelled:
        return "cancelled";
    case Reason::NotRegularFile:
        return "not a regular file";
    case Reason::NotAbsolute:
        return "not an absolute path";
    case Reason::ReadOnly:
        return "read-only file";
    case Reason::InUse:
        return "file in use by another program";
    case Reason::OpenedMidWipe:
        return "file opened by another program during the wipe: part of its contents is already "
               "overwritten";
    case Reason::OldContentsRemain:
        return "the file system keeps the old contents where overwriting cannot reach them";
    case Reason::NoOutputName:
        return "no output name: the name has five characters or fewer";
    case Reason::Changed:
        return "file changed while it was read";
    case Reason::NotEncrypted:
        return "not an encrypted file";
    case Reason::Damaged:
        return "damaged file";
    case Reason::WrongKey:
        return "wrong key or damaged file";
    case Reason::OutputIsInput:
        return "the output would be the input itself";
    case Reason::ForeignLink:
        return "the output name is a symbolic link of another user: not followed";
    case Reason::System:
        break;
    }
    switch (failure.error) {
    case EISDIR:
        return "a folder is in the way";
    case ENAMETOOLONG:
        return "name too long";
    // A System failure recorded without an errno lands here, as strerror(0) would describe no
    // error at all.
    case 0:
        return "unknown error";
    default: {
        // The C library's text, its capital lowered to read on after "not wiped: ".
        std::string text = std::strerror(failure.error);
        // The cast to unsigned char is needed because tolower() is undefined for negative values,
        // which a non-ASCII first byte can give.
        if (!text.empty())
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

} // namespace velk
