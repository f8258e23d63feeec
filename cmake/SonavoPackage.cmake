# The Debian package (scripts/package): the programs in /usr/bin, the read-only data in
# /usr/share/sonavo, the desktop entry, icon, AppStream metadata, manual pages and the Debian
# documents in their FHS places. These rules belong to the component "deb" alone and are left out of
# the one-folder installation; the package carries no updater, apt updates it.
set(SONAVO_APPSTREAM_ID example.sonavo.Sonavo)
set(package_dir ${CMAKE_BINARY_DIR}/package)

foreach(program sonavo sonavo-cli)
  install(TARGETS ${program} RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/sonavo COMPONENT deb EXCLUDE_FROM_ALL
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN CMakeLists.txt EXCLUDE)

# The desktop entry starts the program found on the PATH and takes the theme's icon.
set(SONAVO_DESKTOP_EXEC sonavo)
set(SONAVO_DESKTOP_TRYEXEC sonavo)
set(SONAVO_DESKTOP_ICON sonavo)
configure_file(${PROJECT_SOURCE_DIR}/packaging/sonavo.desktop.in ${package_dir}/sonavo.desktop @ONLY)
install(FILES ${package_dir}/sonavo.desktop DESTINATION share/applications COMPONENT deb
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/sonavo.svg DESTINATION share/icons/hicolor/scalable/apps
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${SONAVO_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION share/doc/sonavo COMPONENT deb
        EXCLUDE_FROM_ALL)

# Manual pages and the changelog are compressed as Debian wants them (gzip -9n: no name, no time).
set(gzipped)
foreach(source man/sonavo.1 man/sonavo-cli.1 debian/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${package_dir}/${name}.gz
                     COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/${source} > ${package_dir}/${name}.gz
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source} VERBATIM)
  list(APPEND gzipped ${package_dir}/${name}.gz)
endforeach()
add_custom_target(sonavo_package_files ALL DEPENDS ${gzipped})
install(FILES ${package_dir}/sonavo.1.gz ${package_dir}/sonavo-cli.1.gz DESTINATION share/man/man1
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${package_dir}/changelog.gz DESTINATION share/doc/sonavo COMPONENT deb EXCLUDE_FROM_ALL)

# CPack's DEB generator: dpkg-shlibdeps finds the libraries, the rest is what runs beside Sonavo.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonavo)
set(CPACK_PACKAGE_VENDOR Sonavo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME sonavo)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Sonavo <kontakt@sonavo.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://sonavo.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt X11 platform plug-in is not a linked library; the sound server and speech run beside.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, pulseaudio | pipewire-pulse, speech-dispatcher")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "orca, qt6-translations-l10n")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DJ and music program for blind and visually impaired people")
# The summary is the synopsis; the description's lines stay under 80 characters (Debian's limit).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sonavo is operated entirely from the keyboard, and everything the user
needs to know is a window text that the screen reader (Orca) reads aloud
and shows in braille. It builds a media library from folders of audio
files, plays a playlist with cross-fades, pre-listens on a headset, talks
over the music with a ducked microphone, fires sound effects, plays
internet radio and copies playlists to USB sticks. The user interface is
German.
.
The package also holds sonavo-cli, which reads tags, libraries, playlists
and devices for scripts.")
include(CPack)
