# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the default opening book with the engine's own "makebook" command:
# copies the book text into the build directory as tolvane.txt and feeds
# "makebook tolvane.txt" to the engine there, so that tolvane.tbk lands beside
# the program. The engine runs with no book loaded ("bookfile="), since the
# book maker never writes over the book in use. Fails the build when a line
# does not replay or nothing is written.
# Called with -DTOLVANE=<program> -DBOOK_TEXT=<book.txt> -DBOOK_DIR=<build dir>.
configure_file(${BOOK_TEXT} ${BOOK_DIR}/tolvane.txt COPYONLY)
file(WRITE ${BOOK_DIR}/tolvane-makebook.in "makebook tolvane.txt\nquit\n")
execute_process(
  COMMAND ${TOLVANE} bookfile=
  INPUT_FILE ${BOOK_DIR}/tolvane-makebook.in
  WORKING_DIRECTORY ${BOOK_DIR}
  OUTPUT_VARIABLE result
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(REMOVE ${BOOK_DIR}/tolvane-makebook.in)
# A failed run leaves no book behind, so that the next build tries again.
macro(book_failed text)
  file(REMOVE ${BOOK_DIR}/tolvane.tbk)
  message(FATAL_ERROR "${text}")
endmacro()
if(NOT status EQUAL 0)
  book_failed("tolvane failed while making the book (${status}):\n${result}${errors}")
endif()
if(result MATCHES "# Error")
  book_failed("The book text has errors:\n${result}")
endif()
if(NOT result MATCHES "# Wrote [1-9][0-9]* positions to tolvane.tbk")
  book_failed("No book was written:\n${result}")
endif()
string(REGEX MATCH "# Wrote [0-9]+ positions to tolvane.tbk" summary "${result}")
message(STATUS "${summary}")
