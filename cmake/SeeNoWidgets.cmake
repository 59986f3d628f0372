# The program's folders never see a widget class, however its header is spelled. Qt's include
# root is visible to them (QtCore and QtGui need it), so <QtWidgets/QWidget> would be found
# there. A folder of our own, searched first, holds a header for each header of QtWidgets, by
# both spellings (<QtWidgets/QWidget> and <QWidget>), that stops the build with our own message;
# a plain name that QtCore or QtGui also has is left to them.
get_target_property(_widgetIncludes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(_qtWidgetsFolder "")
foreach(_dir IN LISTS _widgetIncludes)
  if(_dir MATCHES "/QtWidgets$" AND IS_DIRECTORY "${_dir}")
    set(_qtWidgetsFolder "${_dir}")
  endif()
endforeach()
if(NOT _qtWidgetsFolder)
  message(FATAL_ERROR "QtWidgets' include folder was not found among ${_widgetIncludes}")
endif()
set(VEDIVAD_NO_WIDGETS_INCLUDE "${CMAKE_BINARY_DIR}/see-no-widgets")
file(GLOB _widgetHeaders RELATIVE "${_qtWidgetsFolder}" "${_qtWidgetsFolder}/*")
get_filename_component(_qtRoot "${_qtWidgetsFolder}" DIRECTORY)
set(_stop "#error \"Vedivad's program folders see no widget: widgets stay inside platform/forms and platform/shell.\"\n")
foreach(_header IN LISTS _widgetHeaders)
  file(CONFIGURE OUTPUT "${VEDIVAD_NO_WIDGETS_INCLUDE}/QtWidgets/${_header}" CONTENT "${_stop}")
  if(NOT EXISTS "${_qtRoot}/QtCore/${_header}" AND NOT EXISTS "${_qtRoot}/QtGui/${_header}")
    file(CONFIGURE OUTPUT "${VEDIVAD_NO_WIDGETS_INCLUDE}/${_header}" CONTENT "${_stop}")
  endif()
endforeach()

# vedivad_see_no_widgets(TARGET): the target's own sources are compiled as program files.
function(vedivad_see_no_widgets target)
  target_include_directories(${target} BEFORE PRIVATE "${VEDIVAD_NO_WIDGETS_INCLUDE}")
endfunction()
