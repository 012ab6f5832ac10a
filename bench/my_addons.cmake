# The My add-ons page of the demo scene over a games folder of 500 packs: a frame at rest and one
# scrolling, against a 16.7 ms frame.
if(TARGET scene AND TARGET desktop AND TARGET maroway_demo_pack)
    maroway_bench(my_addons_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/my_addons_bench.cpp LIBS scene desktop)
    add_dependencies(my_addons_bench maroway_demo_pack)
    target_compile_definitions(my_addons_bench PRIVATE MAROWAY_DEMO_PACK_BUILT="${CMAKE_BINARY_DIR}/packs/demo")
endif()
