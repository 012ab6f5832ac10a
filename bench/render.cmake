# A frame of the busiest screen drawn by the window's software renderer, against a frame that only
# clears and presents. Runs offscreen (SDL_VIDEODRIVER=offscreen is set by the benchmark itself).
if(TARGET frontend_sdl)
    maroway_bench(render_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/render_bench.cpp LIBS frontend_sdl scene)
    add_dependencies(render_bench maroway_demo_pack)
    target_compile_definitions(render_bench PRIVATE MAROWAY_BENCH_PACK="${CMAKE_BINARY_DIR}/packs/demo")
endif()
