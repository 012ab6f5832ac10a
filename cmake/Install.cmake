# Installation and the Debian package (scripts/package.sh): the binary, the demo pack, the desktop
# entries, the MIME types, the icons, the AppStream metadata, the man page and the package's
# documents. Included after the layers, so the binary's target exists.
if(NOT TARGET maroway OR NOT TARGET frontend_sdl)
    return()  # without the window there is nothing for a desktop to launch
endif()
include(GNUInstallDirs)
set(MAROWAY_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(MAROWAY_STAGE ${CMAKE_BINARY_DIR}/packaging)
set(MAROWAY_APP_ID com.maroway.maroway)
set(MAROWAY_HOMEPAGE https://maroway.example.com)
set(MAROWAY_MAINTAINER "The Maroway developers <maroway@example.com>")
# Honours SOURCE_DATE_EPOCH, so a package can be rebuilt byte for byte.
string(TIMESTAMP MAROWAY_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP MAROWAY_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)

install(TARGETS maroway RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The built pack (add-ons packed at build time) lives in the build tree.
install(DIRECTORY ${CMAKE_BINARY_DIR}/packs/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/maroway/packs/demo)

# The entries name the binary and the pack by the prefix of the install itself (the package's /usr,
# or cmake --install --prefix), so they are written when installing, not when configuring.
foreach(entry maroway maroway-import)
    install(CODE "
        set(MAROWAY_ENTRY_IN \"${MAROWAY_PACKAGING}/${entry}.desktop.in\")
        set(MAROWAY_ENTRY_STAGE \"${MAROWAY_STAGE}/applications\")
        set(MAROWAY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
        set(MAROWAY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
        include(\"${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")")
endforeach()
install(FILES ${MAROWAY_PACKAGING}/maroway-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME maroway.xml)
configure_file(${MAROWAY_PACKAGING}/maroway.metainfo.xml.in ${MAROWAY_STAGE}/${MAROWAY_APP_ID}.metainfo.xml @ONLY)
install(FILES ${MAROWAY_STAGE}/${MAROWAY_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG, and PNGs of the usual sizes rendered from it when rsvg-convert is there
# (scripts/package.sh makes sure it is).
install(FILES ${MAROWAY_PACKAGING}/maroway.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(MAROWAY_RSVG_CONVERT rsvg-convert)
set(MAROWAY_ICON_SIZES 16 22 24 32 48 64 128 256)
set(generated)
if(MAROWAY_RSVG_CONVERT)
    foreach(size IN LISTS MAROWAY_ICON_SIZES)
        set(png ${MAROWAY_STAGE}/icons/${size}x${size}/maroway.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MAROWAY_STAGE}/icons/${size}x${size}
            COMMAND ${MAROWAY_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${MAROWAY_PACKAGING}/maroway.svg
            DEPENDS ${MAROWAY_PACKAGING}/maroway.svg VERBATIM)
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
        list(APPEND generated ${png})
    endforeach()
else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed (scripts/package.sh installs it)")
endif()

# The man page and the Debian changelog, compressed as Debian wants them (-n: no name or time inside).
find_program(MAROWAY_GZIP gzip REQUIRED)
configure_file(${MAROWAY_PACKAGING}/maroway.1.in ${MAROWAY_STAGE}/man/maroway.1 @ONLY)
configure_file(${MAROWAY_PACKAGING}/changelog.in ${MAROWAY_STAGE}/doc/changelog @ONLY)
foreach(file man/maroway.1 doc/changelog)
    add_custom_command(OUTPUT ${MAROWAY_STAGE}/${file}.gz
        COMMAND ${MAROWAY_GZIP} -9nkf ${MAROWAY_STAGE}/${file}
        DEPENDS ${MAROWAY_STAGE}/${file} VERBATIM)
    list(APPEND generated ${MAROWAY_STAGE}/${file}.gz)
endforeach()
install(FILES ${MAROWAY_STAGE}/man/maroway.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MAROWAY_STAGE}/doc/changelog.gz ${MAROWAY_PACKAGING}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(maroway_package_files ALL DEPENDS ${generated})

# ---- The Debian package: cpack --config <build>/CPackConfig.cmake (scripts/package.sh) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME maroway)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MAROWAY_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browse and install Minecraft Bedrock add-ons")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Maroway carries a pack of Minecraft Bedrock add-ons, shows each with a"
    "description page, and installs the chosen one into the game's data folder,"
    "either by handing the file to the game or with its own importer. The"
    "importer also opens .mcpack, .mcaddon, .mcworld and .mctemplate files from"
    "the file manager. The interface speaks English, Russian and Portuguese.")
# Installed under /usr with DESTDIR, so what the install writes (the desktop entries' paths) says
# /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # maroway_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)  # a tool for a game: Debian's games section wants /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MAROWAY_HOMEPAGE})
# Depends from the libraries the binary links (dpkg-shlibdeps), never written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What makes the desktop's own open work: xdg-open and xdg-mime, and, without a desktop
# environment set, the MIME look-up that tells the add-on types from plain zip files.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libfile-mimeinfo-perl")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
