// velk_install_pieces SHARE_FOLDER SHELL_HOST: the install step that writes the file
// managers' pieces of an installation (InstalledPieces.h) below SHARE_FOLDER, calling
// velk-shell at SHELL_HOST, its path once installed. Not installed itself.
#include "InstalledPieces.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: velk_install_pieces SHARE_FOLDER SHELL_HOST\n", stderr);
        return 2;
    }
    const auto errors = velk::integration::writeInstalledPieces(argv[1], argv[2]);
    for (const std::string& error : errors)
        std::fprintf(stderr, "velk_install_pieces: %s\n", error.c_str());
    return errors.empty() ? 0 : 1;
}
