#pragma once

#include "cipher/file/FileJob.h"
#include "platform/ui/MessageBox.h"

#include <string>

class QWidget;

namespace velk {

class FileBatch;

/// How long a viewer must have run for VELK to trust that it showed the copy.
inline constexpr int kViewerTrustMs = 2000;

/// Owners of the messages of one view.
struct ViewOwners {
    QWidget* window = nullptr;   ///< the window that ran the command
    QWidget* progress = nullptr; ///< the progress window: hidden before the viewer, owns the wipe error
};

/// Whether a view is waiting for its viewer. The wait lets the windows work, so
/// they refuse to start a second command meanwhile.
bool isWaitingForViewer();

/// The encrypted file whose copy is shown right now, from the moment the copy
/// exists until it is wiped; empty when none is.
std::string fileBeingViewed();

/// While a copy is shown: says which file is being viewed and that its viewer
/// must close first (owned by `owner`), and returns true. The check of every
/// command and of Exit, made before any question.
bool refuseWhileViewing(MessageBoxService& messages, QWidget* owner);

/// The warning before View: true when the user answered Yes.
bool ConfirmView(MessageBoxService& messages, QWidget* owner);

/// Views one encrypted file: writes the decrypted copy to ViewTempPath in a folder
/// of its own (ViewCopyFolder), hides the progress window, opens the copy with its default
/// application or the text editor, waits for that program, and wipes the copy. A
/// viewer that cannot be waited for, or that ends at once (it handed the document to
/// a running copy of itself), is followed by a message that keeps the copy until the
/// user closes it. A name that leaves nothing once ".velf" is removed is skipped.
/// The decryption and the wipe run with the key, under the job and through the
/// services (viewer launch, messages) of `batch`.
/// Succeeds when the copy was made, else fails with the reason. When the
/// copy could not be wiped (the message said so) `copyLeft`, if given, is set.
FileOutcome ViewEncryptedFile(const ViewOwners& owners, const FileBatch& batch, const std::string& path,
                              bool* copyLeft = nullptr);

} // namespace velk
