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
