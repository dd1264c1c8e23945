# The season page built into zolvarin-league: the files serving/page_files.py --season lists in
# viewer/, each as bytes in season_page_data.inc (included by season_page.cpp), so that publish puts
# the page beside the season's files wherever the program runs, without the sources. Remade when
# a page file changes; a new file of the page needs no change here.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/serving/page_files.py --season ${CMAKE_SOURCE_DIR}/viewer
  OUTPUT_VARIABLE _zv_season_names RESULT_VARIABLE _zv_season_listed ERROR_VARIABLE _zv_season_error)
if(NOT _zv_season_listed EQUAL 0)
  message(FATAL_ERROR "the season page's files: ${_zv_season_error}")
endif()
string(STRIP "${_zv_season_names}" _zv_season_names)
string(REPLACE "\n" ";" _zv_season_names "${_zv_season_names}")
set(_zv_season_data "// Made by tools/league/season_page_files.cmake from viewer/: do not edit.\n")
set(_zv_season_table "constexpr BuiltInFile kSeasonPageFiles[] = {\n")
set(_zv_index 0)
foreach(_zv_name IN LISTS _zv_season_names)
  set(_zv_path ${CMAKE_SOURCE_DIR}/viewer/${_zv_name})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zv_path})
  file(READ ${_zv_path} _zv_hex HEX)
  file(SIZE ${_zv_path} _zv_size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _zv_hex "${_zv_hex}")
  string(APPEND _zv_season_data "constexpr unsigned char kFile${_zv_index}[] = {${_zv_hex}};\n")
  string(APPEND _zv_season_table "    {\"${_zv_name}\", kFile${_zv_index}, ${_zv_size}},\n")
  math(EXPR _zv_index "${_zv_index} + 1")
endforeach()
string(APPEND _zv_season_table "};\n")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/season_page_data.inc CONTENT "${_zv_season_data}${_zv_season_table}"
     @ONLY)
target_include_directories(zolvarin_league_lib PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
