# `maroway import` as a user runs it, every message counted on the console (standard output and
# standard error together): a refusal and a note each appear once, with the right exit code.
#   cmake -DMAROWAY=<exe> -DWORK=<folder> -P import_command_once.cmake
foreach(v MAROWAY WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "import_command_once.cmake needs -D${v}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/games ${WORK}/src/Wrapper)

# Runs the command; sets `output` (both streams) and `code`.
function(run_import file)
    execute_process(COMMAND ${MAROWAY} import ${file} --games-dir ${WORK}/games
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    set(output "${out}${err}" PARENT_SCOPE)
    set(code ${rc} PARENT_SCOPE)
endfunction()

function(expect_once text)
    string(REGEX MATCHALL "${text}" found "${output}")
    list(LENGTH found count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected '${text}' once, found it ${count} times in:\n${output}")
    endif()
endfunction()

# A refused archive: its message once, exit 1.
file(WRITE ${WORK}/bad.mcpack "not a zip at all")
run_import(${WORK}/bad.mcpack)
if(NOT code EQUAL 1)
    message(FATAL_ERROR "a refused archive should exit 1, got ${code}:\n${output}")
endif()
expect_once("bad\\.mcpack")

# A pack inside a wrapper folder: the note saying so once, the installed pack once, exit 0.
file(WRITE ${WORK}/src/Wrapper/manifest.json [=[
{"format_version": 2,
 "header": {"name": "Once", "uuid": "0a0b0c0d-1111-2222-3333-444455556666", "version": [1, 0, 0]},
 "modules": [{"type": "resources", "uuid": "0a0b0c0d-1111-2222-3333-444455556667", "version": [1, 0, 0]}]}
]=])
find_program(ZIP zip REQUIRED)
execute_process(COMMAND ${ZIP} -q -r -X ${WORK}/good.mcpack Wrapper WORKING_DIRECTORY ${WORK}/src RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not make the test archive")
endif()
run_import(${WORK}/good.mcpack)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "a good archive should exit 0, got ${code}:\n${output}")
endif()
expect_once("Wrapper/")
expect_once("\"Once\"")
