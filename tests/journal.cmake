# The redemption journal: every consume path through its screens against the simulator, a client
# killed mid-consume, the 核销记录 screen, its export and the command-line export.
korvane_test(test_journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_journal.cpp
             ${CMAKE_CURRENT_LIST_DIR}/ShellTestHelpers.h ${CMAKE_CURRENT_LIST_DIR}/ClientFixture.h
             LIBS korvane_shell korvane_testsupport korvane_qrimage Qt6::Sql)
target_compile_definitions(test_journal PRIVATE KORVANE_MERCHANT_EXE="$<TARGET_FILE:korvane-merchant>")
add_dependencies(test_journal korvane-merchant)
# The journal when its file lets it down (full, read-only, deleted, replaced) and two client
# processes on one file; the question asked before a consume that cannot be recorded.
korvane_test(test_journal_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_journal_faults.cpp
             LIBS korvane_shell korvane_testsupport Qt6::Sql)
