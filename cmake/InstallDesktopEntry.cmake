# Run when installing (cmake/Install.cmake): writes one desktop entry naming the binary and the
# demo pack under the prefix of this install, and installs it.
# In: MAROWAY_ENTRY_IN (the .desktop.in), MAROWAY_ENTRY_STAGE (a folder of the build tree),
# MAROWAY_BINDIR, MAROWAY_DATADIR (relative to the prefix); CMAKE_INSTALL_PREFIX and DESTDIR.

# One argument of an Exec line: a path with a reserved character is quoted, and inside the quotes
# " ` $ \ take a backslash; then, as in any string value of an entry, each backslash is doubled.
function(maroway_exec_argument out path)
    set(value "${path}")
    if(value MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" value "${value}")
        set(value "\"${value}\"")
    endif()
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

maroway_exec_argument(MAROWAY_EXEC "${CMAKE_INSTALL_PREFIX}/${MAROWAY_BINDIR}/maroway")
maroway_exec_argument(MAROWAY_PACK_DIR "${CMAKE_INSTALL_PREFIX}/${MAROWAY_DATADIR}/maroway/packs/demo")
# Each destination gets a folder of its own, so installs running at once (the tests) do not mix.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
get_filename_component(name "${MAROWAY_ENTRY_IN}" NAME_WLE)
set(written "${MAROWAY_ENTRY_STAGE}/${destination}/${name}")
configure_file("${MAROWAY_ENTRY_IN}" "${written}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MAROWAY_DATADIR}/applications" TYPE FILE FILES "${written}")
