# Runs `maroway check` on a pack: cmake -DMAROWAY=<exe> -DPACK=<folder> -DWORK=<folder> -DRC=<0|1>
#   [-DEXPECT=<text;text...>] -P check_pack.cmake
# The check must exit RC and print every EXPECT text (one problem a line, each naming its file). A
# pack in its source form is built into WORK's cache.
foreach(v MAROWAY PACK WORK RC)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "check_pack.cmake needs -D${v}=...")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CACHE_HOME=${WORK}/cache ${MAROWAY} check --pack ${PACK}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL RC)
    message(FATAL_ERROR "maroway check exited ${rc} on ${PACK}, expected ${RC}")
endif()
foreach(text IN LISTS EXPECT)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "maroway check on ${PACK} did not print: ${text}")
    endif()
endforeach()
