# Packs the images mkdata drew (SRC/O00.bmp .. O49.bmp, O45.txt the font's script of its sheets) into the datafile OUT with the dat tool DAT.
# The editor takes objects by position: the names O00..O49 sort into the same order, and -n0 keeps the
# order of adding as well. -s1 drops the grabber's file names and dates so the same drawing packs to
# the same bytes; -transparency keeps the magenta mask colour exact through the 24 -> 16 bit grab.
foreach(v DAT SRC OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "pack.cmake needs -D${v}=...")
  endif()
endforeach()

# Packed under a temporary name so a failed run leaves no half datafile that looks up to date.
set(tmp "${OUT}.part")
file(REMOVE ${OUT} ${tmp})
set(last 49)   # the last object: the editor's start-up checks agree
foreach(i RANGE 0 ${last})
  if(i LESS 10)
    set(name "O0${i}")
  else()
    set(name "O${i}")
  endif()
  # One object a call: dat takes one type a call, and adding in index order keeps the positions.
  if(i EQUAL 45)
    # The grabber's script names a sheet for each range of the font.
    set(file "${SRC}/${name}.txt")
    set(args -t FONT)
  else()
    set(file "${SRC}/${name}.bmp")
    set(args -t BMP -bpp 16 -transparency)
  endif()
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "pack.cmake: ${file} was not drawn")
  endif()
  execute_process(COMMAND ${DAT} -a -n0 -s1 -c0 ${args} ${tmp} ${file}
                  WORKING_DIRECTORY ${SRC}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pack.cmake: dat failed on ${file}:\n${out}${err}")
  endif()
endforeach()

execute_process(COMMAND ${DAT} -l ${tmp} RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
string(REGEX MATCHALL "O[0-9][0-9]_" names "${listing}")
list(LENGTH names count)
math(EXPR want "${last} + 1")
if(NOT rc EQUAL 0 OR NOT count EQUAL want)
  message(FATAL_ERROR "pack.cmake: ${OUT} holds ${count} objects, not ${want}:\n${listing}${err}")
endif()
file(RENAME ${tmp} ${OUT})
