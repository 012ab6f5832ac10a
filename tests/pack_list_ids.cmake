# For the scripts run with cmake -P that check the game's pack lists (a world's
# world_behavior_packs.json, global_resource_packs.json): the pack ids a list holds, in order.
# ids_of(FILE VAR): VAR is "a;b"; empty when there is no FILE.
function(ids_of file var)
    set(found)
    if(EXISTS ${file})
        file(READ ${file} text)
        string(JSON count LENGTH "${text}")
        if(count GREATER 0)
            math(EXPR last "${count} - 1")
            foreach(i RANGE ${last})
                string(JSON id GET "${text}" ${i} pack_id)
                list(APPEND found ${id})
            endforeach()
        endif()
    endif()
    set(${var} "${found}" PARENT_SCOPE)
endfunction()
