# Makes one program's manual page from the one source of both (doc/programs.1.in):
#   cmake -DSOURCE=doc/programs.1.in -DPROGRAM=biomorph -DOTHER=radiolar -DOUTPUT=biomorph.1 -P make_man_page.cmake
# Lines that begin with "@@" are the source's own notes; a line that begins with
# "@PROGRAM " is kept, without that mark, only in PROGRAM's page; @PROGRAM@, @PROGRAM_UPPER@
# and @OTHER@ are the names. The page is written under a temporary name and moved into place.
cmake_minimum_required(VERSION 3.22)  # the new rules: "@NAME@" in a string is text, not a variable
foreach(variable SOURCE PROGRAM OTHER OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_man_page: ${variable} is not given")
  endif()
endforeach()

file(READ "${SOURCE}" page)
# A line end in front of the first line, so that every line starts after one.
string(PREPEND page "\n")
string(REGEX REPLACE "\n@@[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n@${OTHER} [^\n]*" "" page "${page}")
string(REPLACE "\n@${PROGRAM} " "\n" page "${page}")
string(SUBSTRING "${page}" 1 -1 page)
string(TOUPPER "${PROGRAM}" program_upper)
string(REPLACE "@PROGRAM_UPPER@" "${program_upper}" page "${page}")
string(REPLACE "@PROGRAM@" "${PROGRAM}" page "${page}")
string(REPLACE "@OTHER@" "${OTHER}" page "${page}")

# A mark left over is a slip in the source (a misspelt name or program).
string(REGEX MATCH "(^|\n)@[^\n]*|@[A-Z_]+@" left_over "${page}")
if(left_over)
  string(STRIP "${left_over}" left_over)
  message(FATAL_ERROR "${SOURCE}: a mark that is no program or name: ${left_over}")
endif()

file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
