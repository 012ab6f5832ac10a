# The desktop importer as `maroway import` runs it; bench/import_bench.sh compares it with
# bsdtar -xf followed by sync -f.
if(TARGET desktop)
    maroway_bench(import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp LIBS desktop)
endif()
