# The Debian package, made by CPack from the release build's own install
# rules:  cmake --build build/release --target package   (or, in the build
# folder, cpack -G DEB)  writes quillon_VERSION_ARCH.deb there.
#
# CPack installs into a staging folder with DESTDIR set, so the install
# rules that refresh the desktop's caches stay quiet; the caches are
# Debian's business on the target machine, where the triggers of
# shared-mime-info, desktop-file-utils and hicolor-icon-theme rebuild
# them whenever a package adds or removes files under their folders.
# Hence no maintainer scripts.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillon")
set(CPACK_PACKAGE_CONTACT "Quillon maintainers <maintainers@brindlecot.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and converter for fax image files")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian wants no debugging symbols in the package (lintian:
# unstripped-binary-or-object); the build tree keeps them.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs link (dpkg-shlibdeps,
# from dpkg-dev), so the package names the libraries of the machine that
# built it rather than a hand-kept list that drifts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not a linked library: the viewer opens links with xdg-open, else
# sensible-browser; the thumbnailer entry and the types need nothing more.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "sensible-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The extended description; CPack puts the summary above it as the
# synopsis line and indents every line in the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillon opens the fax image files of seventeen families (TIFF fax,
raw CCITT Group 3 and Group 4 data, DCX, CALS, WinFax, APF, QuickLink
and others) with its own CCITT codec, which reads damaged pages line
by line and resynchronises after errors.
.
The package holds the desktop viewer quillon (Qt 6: folder tree with
thumbnails, paging, zoom, printing, conversion), the command-line tool
quillon-cli (information, rendering to PNG or PBM, conversion to TIFF
and PDF), a thumbnailer for file managers, the file types, icons and
sample files of every family.")

# What Debian adds to every package and the project's install rules do
# not: compressed man pages, the copyright file and the changelog. They
# are made in the staging folder, just before the .deb is written.
set(QUILLON_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
configure_file(${QUILLON_PACKAGING_DIR}/finish-staging.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/finish-staging.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_BINARY_DIR}/packaging/finish-staging.cmake)

include(CPack)
