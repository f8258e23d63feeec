# The installation is one self-contained folder (default /opt/sonavo): the programs, everything in
# data/ (effects, station list, help texts, splash picture), the icon and a desktop entry that points
# into the folder. scripts/install also registers the desktop entry and can undo the installation.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/sonavo CACHE PATH "Installation folder" FORCE)
endif()

foreach(program sonavo Renovo Renovo2)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION . USE_SOURCE_PERMISSIONS
        PATTERN CMakeLists.txt EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/sonavo.svg DESTINATION .)
install(CODE "set(SONAVO_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/packaging/sonavo.desktop.in\")
set(SONAVO_DESKTOP_MADE \"${CMAKE_BINARY_DIR}/desktop-entry/sonavo.desktop\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/SonavoDesktopEntry.cmake)

# The version record the updater reads without starting the program (the uninstall entry's version).
file(WRITE ${SONAVO_PROGRAM_DIR}/Sonavo.version
     "FileVersion=${PROJECT_VERSION}.0\nLegalCopyright=Sonavo\n")
install(FILES ${SONAVO_PROGRAM_DIR}/Sonavo.version DESTINATION .)
# The maker's update settings and public key go beside Renovo when the packager supplies them; without
# the key Renovo refuses every update.
foreach(file update-key.pub Renovo.conf)
  if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/${file})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/${file} DESTINATION .
            PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
endforeach()

# The Debian package lays the same files out by the FHS (component "deb", not part of this folder).
include(${CMAKE_CURRENT_LIST_DIR}/SonavoPackage.cmake)
