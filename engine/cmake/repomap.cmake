# Scores must round the same in every build: PageRank, the key-symbol order and
# the f32 importance arithmetic never use fused multiply-add or fast-math, even
# if the project-wide flags change.
set_property(SOURCE
  "${CMAKE_CURRENT_SOURCE_DIR}/src/repomap/pagerank.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/repomap/rank.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/repomap/key_symbols.cpp"
  "${CMAKE_CURRENT_SOURCE_DIR}/src/importance/file_importance.cpp"
  APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off -fno-fast-math)
