# maroway_build_pack(<target> <pack source folder> <output folder>)
# Copies a pack into the build tree and builds each add-on archive from addons-src/<NAME>/ into
# addons/<NAME> (a zip archive of the folder's files, reproducible: fixed times, sorted names),
# with the tool target `maroway_addon_tool` (the app's own archive builder).
function(maroway_build_pack target src out)
    set(outputs)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*)
    foreach(f IN LISTS files)
        if(f MATCHES "^(addons-src|tools)/" OR f MATCHES "(^|/)\\.")
            continue()
        endif()
        add_custom_command(OUTPUT ${out}/${f}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src}/${f} ${out}/${f}
            DEPENDS ${src}/${f} VERBATIM)
        list(APPEND outputs ${out}/${f})
    endforeach()

    file(GLOB addons LIST_DIRECTORIES true RELATIVE ${src}/addons-src CONFIGURE_DEPENDS ${src}/addons-src/*)
    foreach(name IN LISTS addons)
        set(dir ${src}/addons-src/${name})
        if(NOT IS_DIRECTORY ${dir})
            continue()
        endif()
        file(GLOB_RECURSE member_paths CONFIGURE_DEPENDS ${dir}/*)
        add_custom_command(OUTPUT ${out}/addons/${name}
            COMMAND maroway_addon_tool ${dir} ${out}/addons/${name}
            DEPENDS ${member_paths} maroway_addon_tool
            COMMENT "Building add-on ${name}" VERBATIM)
        list(APPEND outputs ${out}/addons/${name})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
