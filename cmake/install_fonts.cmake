# Installs the font table, run by `cmake --install`. A font that a system package provides is not
# copied: the installed table names the system's file, which the package keeps up to date. Only a
# font the system lacks (or every font, with EYECLINIC_SYSTEM_FONTS off) is copied from the cooked
# resources.
#   EYECLINIC_FONT_TABLE         the source table: game name, Debian package, system file
#   EYECLINIC_COOKED_FONTS       the cooked fonts folder of the build tree
#   EYECLINIC_FONTS_DESTINATION  the installed fonts folder (DESTDIR is added by file(INSTALL))
#   EYECLINIC_SYSTEM_FONTS       ON to point at system fonts where they exist
#   EYECLINIC_FONTS_STAGING      a build-tree folder where the installed table is written first
file(STRINGS "${EYECLINIC_FONT_TABLE}" _lines ENCODING UTF-8)
set(_table "")
set(_copies "")
foreach(_line IN LISTS _lines)
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "\t" ";" _cols "${_line}")
  list(LENGTH _cols _n)
  if(NOT _n EQUAL 3)
    message(FATAL_ERROR "${EYECLINIC_FONT_TABLE}: expected 'game name<TAB>debian package<TAB>font path': ${_line}")
  endif()
  list(GET _cols 0 _name)
  list(GET _cols 2 _path)
  get_filename_component(_file "${_path}" NAME)
  if(EYECLINIC_SYSTEM_FONTS AND IS_ABSOLUTE "${_path}" AND EXISTS "${_path}")
    string(APPEND _table "${_name}\t${_path}\n")
  else()
    string(APPEND _table "${_name}\t${_file}\n")
    list(APPEND _copies "${EYECLINIC_COOKED_FONTS}/${_file}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${EYECLINIC_FONTS_STAGING}")
file(WRITE "${EYECLINIC_FONTS_STAGING}/fonts.tsv" "${_table}")
list(REMOVE_DUPLICATES _copies)
file(INSTALL "${EYECLINIC_FONTS_STAGING}/fonts.tsv" ${_copies} DESTINATION "${EYECLINIC_FONTS_DESTINATION}")
