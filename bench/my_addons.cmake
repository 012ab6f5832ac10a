# The My add-ons page of the demo scene over a games folder of 500 packs: a frame at rest and one
# scrolling, against a 16.7 ms frame; with the window built, a frame drawn offscreen.
if(TARGET scene AND TARGET desktop AND TARGET maroway_demo_pack)
    maroway_bench(my_addons_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/my_addons_bench.cpp LIBS scene desktop)
    add_dependencies(my_addons_bench maroway_demo_pack)
    target_compile_definitions(my_addons_bench PRIVATE MAROWAY_DEMO_PACK_BUILT="${CMAKE_BINARY_DIR}/packs/demo")
    if(TARGET frontend_sdl)
        target_link_libraries(my_addons_bench PRIVATE frontend_sdl)
        target_compile_definitions(my_addons_bench PRIVATE MAROWAY_BENCH_WINDOW)
    endif()
endif()
