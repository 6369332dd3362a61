# The Debian package: 'cpack -G DEB' in the build folder (scripts/package.sh builds and
# checks it). It holds every install() rule of the tree, so whatever a folder installs
# (programs, module, help pages, desktop pieces, file-manager extensions) lands in it.
set(CPACK_PACKAGE_NAME velk)
set(CPACK_PACKAGE_VENDOR "The VELK project")
set(CPACK_PACKAGE_CONTACT "VELK maintainers <maintainers@users.noreply.c-seed-43326de6.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file encryption with DES and Triple DES keys")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VELK keeps DES and Triple DES keys in a keys file and encrypts files into .velf\n"
    "files beside them, decrypts them back, shows an encrypted file through a\n"
    "temporary copy that is wiped afterwards, and wipes files with 35 overwriting\n"
    "passes. A context-menu entry in Dolphin, Nautilus, Nemo, Thunar and Caja\n"
    "offers the same commands.\n"
    "\n"
    "DES falls to brute force today and Triple DES is a legacy cipher; prefer\n"
    "Triple DES keys.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# Install rules that act on the installing user's own machine (the per-user setup,
# rebuilding the MIME database) stay out of a package only when the staging happens
# through DESTDIR; dpkg's triggers do the system-wide part after installation.
set(CPACK_SET_DESTDIR ON)
# Stripped as Debian strips (dh_strip): debug symbols and the compilers' .comment and
# .note sections go; the script runs on the staged files before they are packed.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripStaged.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works out the libraries the programs and the module need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Nautilus and Caja extension runs only with their Python bindings: recommended,
# so that installing VELK brings them where those file managers are used. Qt's Wayland
# plugin lets the windows run natively on a Wayland desktop (GNOME's default) rather
# than through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-nautilus, python3-caja, qt6-wayland")
# The package has no maintainer scripts: nothing it installs is in the library path
# (the module lies in a folder of its own), and dpkg's triggers rebuild the MIME,
# icon and desktop caches.

include(CPack)
