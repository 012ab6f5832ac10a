# `maroway worlds`, `enable` and `disable` as a user runs them: an add-on installed, switched on in
# a world (its resource pack with it), the world's lists checked; removed, and switched off with it;
# a resource pack on for every world; refusals with exit 1 and one line.
#   cmake -DMAROWAY=<exe> -DADDONS=<folder of the demo add-ons> -DWORK=<folder> -P world_commands_road.cmake
foreach(v MAROWAY ADDONS WORK)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "world_commands_road.cmake needs -D${v}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
set(games ${WORK}/com.mojang)
set(world ${games}/minecraftWorlds/AbC=)
file(WRITE ${world}/levelname.txt "Golem Garden\n")
file(WRITE ${world}/level.dat "")
file(WRITE ${games}/minecraftWorlds/other/levelname.txt "Other\n")
file(WRITE ${games}/minecraftWorlds/other/level.dat "")
set(bp_uuid 648c7763-f1fa-5bfd-a563-645edd974e1d)
set(rp_uuid 749d6d13-5ca1-57af-85d6-4d552cb513fa)
set(leaves_uuid 20335680-1272-5dd8-b9fc-26716354ad58)

# Runs maroway with the arguments; sets `output` (both streams) and `code`. The trash is the work
# folder's own.
function(run)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK}/xdg
        ${MAROWAY} ${ARGN} --games-dir ${games}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
    set(output "${out}${err}" PARENT_SCOPE)
    set(code ${rc} PARENT_SCOPE)
endfunction()

function(expect rc text)
    if(NOT code EQUAL ${rc} OR NOT output MATCHES "${text}")
        message(FATAL_ERROR "expected exit ${rc} and '${text}', got ${code}:\n${output}")
    endif()
    string(REGEX MATCHALL "\n" lines "${output}")
    list(LENGTH lines count)
    if(rc EQUAL 1 AND NOT count EQUAL 1)
        message(FATAL_ERROR "a refusal is one line, got:\n${output}")
    endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../pack_list_ids.cmake)

function(expect_ids file expected)
    ids_of(${file} found)
    if(NOT "${found}" STREQUAL "${expected}")
        message(FATAL_ERROR "${file}: expected '${expected}', found '${found}'")
    endif()
endfunction()

run(import ${ADDONS}/GardenGolem.mcaddon)
expect(0 "behaviour pack")
run(import ${ADDONS}/AutumnLeaves.mcpack)
expect(0 "Autumn Leaves")

# On in a world by the name the game shows: the behaviour pack brings its resource pack.
run(enable ${bp_uuid} --world "Golem Garden")
expect(0 "switched on in \"Golem Garden\", with resource pack \"Garden Golem \\(resources\\)\"")
expect_ids(${world}/world_behavior_packs.json ${bp_uuid})
expect_ids(${world}/world_resource_packs.json ${rp_uuid})
run(worlds)
expect(0 "\"Golem Garden\" \\(minecraftWorlds/AbC=\\)\n  behaviour pack  \"Garden Golem \\(behaviour\\)\"")
run(worlds --json)
string(JSON listed GET "${output}" worlds 0 behavior_packs 0 uuid)
if(NOT listed STREQUAL ${bp_uuid})
    message(FATAL_ERROR "worlds --json does not list the pack on:\n${output}")
endif()

# For every world, a resource pack only; then removed, and off everywhere it was on.
run(enable "resource_packs/Autumn Leaves" --global)
expect(0 "switched on for every world")
run(enable "resource_packs/Autumn Leaves" --world other)
expect(0 "switched on in \"Other\"")
run(enable ${bp_uuid} --global)
expect(1 "only a resource pack can be on for every world")
run(remove "resource_packs/Autumn Leaves")
expect(0 "moved to the trash")
expect_ids(${games}/minecraftpe/global_resource_packs.json "")
expect_ids(${games}/minecraftWorlds/other/world_resource_packs.json "")
expect_ids(${games}/minecraftWorlds/other/world_resource_packs.json.bak ${leaves_uuid})

# Off in the world: its resource pack stays on.
run(disable ${bp_uuid} --world AbC=)
expect(0 "switched off in \"Golem Garden\"")
expect_ids(${world}/world_behavior_packs.json "")
expect_ids(${world}/world_resource_packs.json ${rp_uuid})

# A pack no longer installed is switched off by its uuid.
file(WRITE ${games}/minecraftWorlds/other/world_behavior_packs.json "[{\"pack_id\": \"${leaves_uuid}\", \"version\": [1, 0, 0]}]")
run(disable ${leaves_uuid} --world other)
expect(0 "pack ${leaves_uuid} switched off in \"Other\"")
expect_ids(${games}/minecraftWorlds/other/world_behavior_packs.json "")

# Refusals: one line each, nothing written.
run(enable ${bp_uuid})
expect(1 "say where: --world NAME")
run(enable ${bp_uuid} --world Nowhere)
expect(1 "there is no world called \"Nowhere\"")
run(enable NoSuchPack --world AbC=)
expect(1 "nothing installed has the uuid or folder 'NoSuchPack'")
file(WRITE ${world}/world_behavior_packs.json "[{\"pack_id\": ")
run(enable ${bp_uuid} --world AbC=)
expect(1 "world_behavior_packs.json is not JSON the game can read")
file(READ ${world}/world_behavior_packs.json kept)
if(NOT kept STREQUAL "[{\"pack_id\": ")
    message(FATAL_ERROR "a list that does not parse was written:\n${kept}")
endif()

# A world folder that is not UTF-8: `worlds --json` gives it escaped, and `--world` takes that back.
string(ASCII 255 ff)
file(WRITE "${games}/minecraftWorlds/Bad${ff}/level.dat" "")
run(worlds --json)
string(JSON folder GET "${output}" worlds 1 folder)
if(NOT folder STREQUAL "minecraftWorlds/Bad\\xff")
    message(FATAL_ERROR "worlds --json does not escape a folder that is not UTF-8:\n${output}")
endif()
run(enable ${rp_uuid} --world ${folder})
expect(0 "switched on in \"Bad\\\\xff\"")
expect_ids("${games}/minecraftWorlds/Bad${ff}/world_resource_packs.json" ${rp_uuid})

# A pack and a world as a shell completes their folders, with a '/' at the end.
run(enable "resource_packs/Garden Golem (resources)/" --world minecraftWorlds/other/)
expect(0 "switched on in \"Other\"")
