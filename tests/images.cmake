# Platform layer: image views and the remote image loader with its memory and disk caches.
korvane_test(test_images SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_images.cpp LIBS korvane_uikit korvane_testsupport)
