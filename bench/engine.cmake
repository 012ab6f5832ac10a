maroway_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp LIBS engine)
# The bare loop must make real virtual calls, as the frame loop has to; left alone the compiler
# sees the one override in this file and inlines it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-devirtualize;-fno-devirtualize-speculatively")
