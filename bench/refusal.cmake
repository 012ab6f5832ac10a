# What a refused archive costs: peak memory and time of the importer against the size of the
# archive's central directory, for archives built to be expensive (deep paths, many folders, the
# most entries allowed).
if(TARGET desktop)
    maroway_bench(refusal_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/refusal_bench.cpp LIBS desktop ZLIB::ZLIB)
endif()
