# Runs one script headless: cmake -DMAROWAY=<exe> -DSCRIPT=<file> -DWORK=<folder> -P run_script.cmake
#
# The work folder starts empty: WORK/data is the persistent data folder, WORK/data/com.mojang the
# game's data folder (so `expect file com.mojang/...` sees installed packs). The language is
# English unless the script says otherwise. Lines of the script starting with "#!" ask for more:
#   #! args ARG...        more command-line arguments (@WORK@ stands for the work folder)
#   #! no-game            the game's data folder is not created: the game is not installed
#   #! env NAME=VALUE     an environment variable of the run (such as LANG=pt_BR.UTF-8)
#   #! pack-set NAME... VALUE   run on a copy of the demo pack (-DPACK=<folder>) in WORK/pack with
#                         one pack.json value set: the JSON VALUE at the member path NAME...
#                         (`#! pack-set ads popupDelay 0`); several lines change several values
# The transcript is kept in WORK/transcript.txt; the test fails unless maroway exits 0.
foreach(v MAROWAY SCRIPT WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "run_script.cmake needs -D${v}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/cache)

set(extra_args)
set(env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 XDG_CACHE_HOME=${WORK}/cache XDG_DATA_HOME=${WORK}/xdg)
set(game TRUE)
set(pack_edits)
file(STRINGS ${SCRIPT} directives REGEX "^#!")
foreach(line IN LISTS directives)
    string(REGEX REPLACE "^#![ \t]*" "" line "${line}")
    string(REPLACE "@WORK@" "${WORK}" line "${line}")
    if(line MATCHES "^args[ \t]+(.*)$")
        separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_1}")
        list(APPEND extra_args ${words})
    elseif(line STREQUAL "no-game")
        set(game FALSE)
    elseif(line MATCHES "^env[ \t]+([A-Za-z_][A-Za-z0-9_]*=.*)$")
        list(APPEND env "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^pack-set[ \t]+(.+)$")
        list(APPEND pack_edits "${CMAKE_MATCH_1}")
    else()
        message(FATAL_ERROR "${SCRIPT}: unknown directive '#! ${line}' (args, no-game, env, pack-set)")
    endif()
endforeach()
if(pack_edits)
    if(NOT DEFINED PACK)
        message(FATAL_ERROR "${SCRIPT}: '#! pack-set' needs -DPACK=<the demo pack's folder>")
    endif()
    file(COPY ${PACK}/ DESTINATION ${WORK}/pack)
    file(READ ${WORK}/pack/pack.json json)
    foreach(edit IN LISTS pack_edits)
        separate_arguments(words UNIX_COMMAND "${edit}")
        list(LENGTH words count)
        if(count LESS 2)
            message(FATAL_ERROR "${SCRIPT}: '#! pack-set ${edit}' needs member names and a value")
        endif()
        list(POP_BACK words value)
        string(JSON json ERROR_VARIABLE problem SET "${json}" ${words} "${value}")
        if(problem)
            message(FATAL_ERROR "${SCRIPT}: '#! pack-set ${edit}': ${problem}")
        endif()
    endforeach()
    file(WRITE ${WORK}/pack/pack.json "${json}")
    list(APPEND extra_args --pack ${WORK}/pack)
endif()
if(game)
    file(MAKE_DIRECTORY ${WORK}/data/com.mojang)
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_MESSAGES ${env}
            ${MAROWAY} --headless --script ${SCRIPT} --data-dir ${WORK}/data
            --games-dir ${WORK}/data/com.mojang ${extra_args}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
file(WRITE ${WORK}/transcript.txt "${out}")
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${err}maroway exited ${rc} on ${SCRIPT} (transcript: ${WORK}/transcript.txt)")
endif()
