# A dropped engine::Connection is a listener nobody ends: an error in every build of ours, not only
# with MAROWAY_WERROR (tests/engine checks that it stays one).
set(MAROWAY_ERROR_FLAGS -Werror=unused-result)

# Strict warnings for our own targets: maroway_target(<target>).
function(maroway_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
        -Wnon-virtual-dtor -Wno-missing-field-initializers ${MAROWAY_ERROR_FLAGS})
    if(MAROWAY_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    target_include_directories(${target} PUBLIC ${MAROWAY_ROOT})
endfunction()

if(MAROWAY_SANITIZE)
    add_compile_options(-fsanitize=${MAROWAY_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${MAROWAY_SANITIZE})
    if(MAROWAY_SANITIZE MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# Optimised builds check buffer sizes of the C library's string and memory calls, as Debian's
# packages are built (sanitizer builds have their own checks, and the check needs optimisation).
if(NOT MAROWAY_SANITIZE)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
