# Runs one script headless: cmake -DMAROWAY=<exe> -DSCRIPT=<file> -DWORK=<folder> -P run_script.cmake
#
# The work folder starts empty: WORK/data is the persistent data folder, WORK/data/com.mojang the
# game's data folder (so `expect file com.mojang/...` sees installed packs). The language is
# English unless the script says otherwise. Lines of the script starting with "#!" ask for more:
#   #! args ARG...        more command-line arguments (@WORK@ stands for the work folder)
#   #! no-game            the game's data folder is not created: the game is not installed
#   #! env NAME=VALUE     an environment variable of the run (such as LANG=pt_BR.UTF-8)
#   #! launcher           the game's launcher is the desktop's app for add-on files
#   #! own-handler        this app's importer entry is the desktop's app for add-on files
#   #! games-disk full|read-only   the game's folder lies on a full or read-only disk of its own
#   #! data-disk full     the data folder's add-on copies lie on a full disk of their own
# @WORK@ stands for the work folder (in the commands too) and @SOURCE@ for the source tree (`--pack @SOURCE@/packs/demo`
# runs the demo pack in its source form). The desktop's file type rules (XDG folders) are the work
# folder's own, so nothing of the machine's set-up leaks in. The disks are tmpfs mounts in a mount
# namespace of the run (unshare); where that is not possible the test is skipped.
#   #! pack-set NAME... VALUE   run on a copy of the demo pack (-DPACK=<folder>) in WORK/pack with
#                         one pack.json value set: the JSON VALUE at the member path NAME...
#                         (`#! pack-set ads popupDelay 0`); several lines change several values
#   #! import FILE SAVE   before the run, the demo pack's add-on FILE is installed into the game's
#                         folder under SAVE (`maroway import`), as an earlier install would have
#   #! undeletable PATH   before the run, the file PATH (in the data folder) cannot be deleted:
#                         immutable, or where that is not allowed its folder read-only (which stops
#                         anyone but root); skipped where neither is possible; undone after the run
#   #! log-once TEXT      the transcript's log lines hold TEXT exactly once (commands not counted)
#   #! packs N            before the run, the game's folder holds N resource packs, resource_packs/
#                         Pack000... named "Pack 0"... (each a manifest only), as years of installs would
#   #! world FOLDER NAME  before the run, the game's folder holds the world minecraftWorlds/FOLDER called NAME
#   #! after-packs FILE UUID...   after the run, the pack list FILE (under the game's folder) holds
#                         exactly these pack ids, in order (none: an empty list or no file)
# The transcript is kept in WORK/transcript.txt; the test fails unless maroway exits 0.
# "@WORK@" and "@SOURCE@" below are plain text, not variable references.
cmake_policy(SET CMP0053 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/../pack_list_ids.cmake)
foreach(v MAROWAY SCRIPT WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "run_script.cmake needs -D${v}=...")
    endif()
endforeach()

get_filename_component(SOURCE "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

# Makes files deletable again: the immutable flag first (chattr, where it was set), then write
# permission on their folders.
function(undo_undeletable folder)
    find_program(CHATTR chattr)
    if(CHATTR AND EXISTS ${folder})
        execute_process(COMMAND ${CHATTR} -R -f -i ${folder} OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(EXISTS ${folder})
        execute_process(COMMAND chmod -R u+w ${folder} OUTPUT_QUIET ERROR_QUIET)
    endif()
endfunction()
# A run cut short may have left an undeletable file behind, which would stop the clean start.
file(STRINGS ${SCRIPT} undeletable_lines REGEX "^#![ \t]*undeletable")
if(undeletable_lines)
    undo_undeletable(${WORK})
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/data ${WORK}/cache)

set(extra_args)
set(env LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 XDG_CACHE_HOME=${WORK}/cache XDG_DATA_HOME=${WORK}/xdg
    XDG_DATA_DIRS=${WORK}/xdg-system XDG_CONFIG_HOME=${WORK}/config XDG_CONFIG_DIRS=${WORK}/config-system
    --unset=XDG_CURRENT_DESKTOP)
set(game TRUE)
set(mounts)
set(types "application/x-mcpack;application/x-mcaddon;application/x-mcworld;application/x-mctemplate;")
set(pack_edits)
set(imports)
set(undeletable)
set(log_once)
set(packs 0)
set(worlds)
set(after_packs)
file(STRINGS ${SCRIPT} directives REGEX "^#!")
foreach(line IN LISTS directives)
    string(REGEX REPLACE "^#![ \t]*" "" line "${line}")
    string(REPLACE "@WORK@" "${WORK}" line "${line}")
    string(REPLACE "@SOURCE@" "${SOURCE}" line "${line}")
    if(line MATCHES "^args[ \t]+(.*)$")
        separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_1}")
        list(APPEND extra_args ${words})
    elseif(line STREQUAL "no-game")
        set(game FALSE)
    elseif(line MATCHES "^env[ \t]+([A-Za-z_][A-Za-z0-9_]*=.*)$")
        list(APPEND env "${CMAKE_MATCH_1}")
    elseif(line STREQUAL "launcher")
        file(WRITE ${WORK}/xdg/applications/io.example.GameLauncher.desktop
            "[Desktop Entry]\nType=Application\nName=Game Launcher\nExec=game-launcher %f\nMimeType=${types}\n")
    elseif(line STREQUAL "own-handler")
        file(WRITE ${WORK}/xdg/applications/maroway-import.desktop
            "[Desktop Entry]\nType=Application\nName=Maroway add-on importer\nExec=${MAROWAY} import %f\nMimeType=${types}\n")
    elseif(line MATCHES "^(games|data)-disk[ \t]+(full|read-only)$")
        if(CMAKE_MATCH_1 STREQUAL "games")
            set(folder ${WORK}/data/com.mojang)
        elseif(CMAKE_MATCH_2 STREQUAL "full")
            set(folder ${WORK}/data/addons)
        else()
            message(FATAL_ERROR "${SCRIPT}: '#! ${line}': the data disk can only be full")
        endif()
        list(APPEND mounts "${folder}:${CMAKE_MATCH_2}")
    elseif(line MATCHES "^pack-set[ \t]+(.+)$")
        list(APPEND pack_edits "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^import[ \t]+([^ \t]+)[ \t]+([^ \t].*)$")
        list(APPEND imports "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^undeletable[ \t]+([^ \t].*)$")
        list(APPEND undeletable "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^log-once[ \t]+([^ \t].*)$")
        list(APPEND log_once "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^packs[ \t]+([0-9]+)$")
        set(packs ${CMAKE_MATCH_1})
    elseif(line MATCHES "^world[ \t]+([^ \t]+)[ \t]+(.+)$")
        list(APPEND worlds "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^after-packs[ \t]+([^ \t]+)[ \t]*(.*)$")
        list(APPEND after_packs "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
    else()
        message(FATAL_ERROR "${SCRIPT}: unknown directive '#! ${line}' (args, no-game, env, launcher, "
                            "own-handler, games-disk, data-disk, pack-set, import, undeletable, log-once, packs, world, after-packs)")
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
while(worlds)
    list(POP_FRONT worlds folder name)
    file(WRITE "${WORK}/data/com.mojang/minecraftWorlds/${folder}/levelname.txt" "${name}\n")
    file(WRITE "${WORK}/data/com.mojang/minecraftWorlds/${folder}/level.dat" "")
endwhile()
if(packs GREATER 0)
    math(EXPR last "${packs} - 1")
    foreach(i RANGE ${last})
        # Three digits of the number, four hex digits of it in the uuids.
        string(LENGTH "${i}" digits)
        math(EXPR from "${digits} - 1")
        string(SUBSTRING "00${i}" ${from} -1 padded)
        math(EXPR hex "${i} % 65536" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${hex}" 2 -1 hex)
        string(LENGTH "${hex}" digits)
        math(EXPR from "${digits} - 1")
        string(SUBSTRING "000${hex}" ${from} -1 uuid)
        file(WRITE ${WORK}/data/com.mojang/resource_packs/Pack${padded}/manifest.json
            "{\"format_version\": 2, \"header\": {\"name\": \"Pack ${i}\", \"uuid\": \"00000000-0000-4000-8000-00000000${uuid}\", "
            "\"version\": [1, 0, 0]}, \"modules\": [{\"type\": \"resources\", "
            "\"uuid\": \"00000000-0000-4000-8000-10000000${uuid}\", \"version\": [1, 0, 0]}]}")
    endforeach()
endif()
while(imports)
    list(POP_FRONT imports file save)
    if(NOT DEFINED PACK)
        message(FATAL_ERROR "${SCRIPT}: '#! import' needs -DPACK=<the demo pack's folder>")
    endif()
    execute_process(COMMAND ${MAROWAY} import ${PACK}/addons/${file} --save-name ${save}
            --games-dir ${WORK}/data/com.mojang
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${SCRIPT}: '#! import ${file} ${save}' failed (${rc}):\n${out}")
    endif()
endwhile()
foreach(file IN LISTS undeletable)
    set(path ${WORK}/data/${file})
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "${SCRIPT}: '#! undeletable ${file}': there is no such file before the run")
    endif()
    find_program(CHATTR chattr)
    set(done 1)
    if(CHATTR)
        execute_process(COMMAND ${CHATTR} +i ${path} RESULT_VARIABLE done OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(NOT done EQUAL 0)
        execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(uid STREQUAL "0")
            undo_undeletable(${WORK})
            message("script skipped: no way to make a file undeletable here (chattr +i is not allowed, "
                    "and root deletes read-only files)")
            return()
        endif()
        get_filename_component(folder ${path} DIRECTORY)
        execute_process(COMMAND chmod a-w ${folder} COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

# A script that names the work folder runs from a copy with it filled in.
file(READ ${SCRIPT} body)
if(body MATCHES "@WORK@")
    string(REPLACE "@WORK@" "${WORK}" body "${body}")
    get_filename_component(name ${SCRIPT} NAME)
    set(SCRIPT ${WORK}/${name})
    file(WRITE ${SCRIPT} "${body}")
endif()
set(run ${MAROWAY} --headless --script ${SCRIPT} --data-dir ${WORK}/data --games-dir ${WORK}/data/com.mojang
    ${extra_args})
if(mounts)
    # A disk of its own: a tmpfs mount, filled up or made read-only, seen by this run alone. The
    # shell steps go one a line: a ";" would split the CMake list.
    set(steps "set -e")
    foreach(m IN LISTS mounts)
        string(REGEX MATCH "^(.*):([a-z-]+)$" _ "${m}")
        set(dir "${CMAKE_MATCH_1}")
        file(MAKE_DIRECTORY "${dir}")
        string(APPEND steps "\nmount -t tmpfs -o size=64k maroway-test '${dir}'")
        if(CMAKE_MATCH_2 STREQUAL "full")
            string(APPEND steps "\ndd if=/dev/zero of='${dir}/.filler' bs=4k 2>/dev/null || true")
        else()
            string(APPEND steps "\nmount -o remount,ro '${dir}'")
        endif()
    endforeach()
    execute_process(COMMAND unshare -rm sh -c "${steps}" RESULT_VARIABLE can_mount OUTPUT_QUIET ERROR_QUIET)
    if(NOT can_mount EQUAL 0)
        message("script skipped: no mount namespace here (unshare -rm) to give the run a disk of its own")
        return()
    endif()
    set(run unshare -rm sh -c "${steps}\nexec \"$@\"" sh ${run})
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=LANGUAGE --unset=LC_MESSAGES ${env} ${run}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
if(undeletable)
    undo_undeletable(${WORK})
endif()
file(WRITE ${WORK}/transcript.txt "${out}")
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${err}maroway exited ${rc} on ${SCRIPT} (transcript: ${WORK}/transcript.txt)")
endif()
# Log lines only: the echo of each command ("[  1.000] > expect log ...") does not count.
string(REGEX REPLACE "\\[[ 0-9.]+\\] > [^\n]*" "" logged "${out}")
foreach(text IN LISTS log_once)
    set(rest "${logged}")
    set(count 0)
    string(LENGTH "${text}" length)
    string(FIND "${rest}" "${text}" at)
    while(NOT at EQUAL -1)
        math(EXPR count "${count} + 1")
        math(EXPR at "${at} + ${length}")
        string(SUBSTRING "${rest}" ${at} -1 rest)
        string(FIND "${rest}" "${text}" at)
    endwhile()
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${SCRIPT}: '#! log-once ${text}': logged ${count} times, not once "
                            "(transcript: ${WORK}/transcript.txt)")
    endif()
endforeach()
foreach(check IN LISTS after_packs)
    string(REGEX MATCH "^([^|]+)[|](.*)$" _ "${check}")
    set(list_file "${WORK}/data/com.mojang/${CMAKE_MATCH_1}")
    separate_arguments(expected UNIX_COMMAND "${CMAKE_MATCH_2}")
    ids_of("${list_file}" found)
    if(NOT "${found}" STREQUAL "${expected}")
        message(FATAL_ERROR "${SCRIPT}: '#! after-packs': ${list_file} holds '${found}', not '${expected}'")
    endif()
endforeach()
