# The window resting on each page on the real clock: frames presented and CPU taken (offscreen).
if(TARGET frontend_sdl AND TARGET maroway_demo_pack)
    add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp)
    maroway_target(idle_bench)
    target_link_libraries(idle_bench PRIVATE frontend_sdl scene)
    add_dependencies(idle_bench maroway_demo_pack)
    target_compile_definitions(idle_bench PRIVATE MAROWAY_DEMO_PACK_BUILT="${CMAKE_BINARY_DIR}/packs/demo")
endif()
