# Runs at install time: writes sonavo.desktop into the installation folder with the folder's own
# paths (the prefix is only known now, and may be given with cmake --install --prefix).
set(folder "${CMAKE_INSTALL_PREFIX}")
# Exec takes a quoted argument: inside quotes ", `, $ and \ are escaped with a backslash, and the
# value itself doubles every backslash.
set(quoted "${folder}/sonavo")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" quoted "${quoted}")
endforeach()
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(SONAVO_DESKTOP_EXEC "\"${quoted}\"")
set(SONAVO_DESKTOP_TRYEXEC "${folder}/sonavo")
set(SONAVO_DESKTOP_ICON "${folder}/sonavo.svg")
foreach(v SONAVO_DESKTOP_TRYEXEC SONAVO_DESKTOP_ICON)
  string(REPLACE "\\" "\\\\" ${v} "${${v}}")
endforeach()
# Made in the build tree and installed from there, so that it is listed with the installed files.
set(made "${SONAVO_DESKTOP_MADE}")
configure_file("${SONAVO_DESKTOP_TEMPLATE}" "${made}" @ONLY)
file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "${made}")
