# cmake --install into a fresh prefix, then: every installed file where a
# desktop looks for it, and the installed program (started through its link in
# bin, with no display) finds its INI files and ends with its exit status.
# Called with -DBUILD=<build folder> -DWORK=<scratch folder>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/velumin libexec/velumin/velumin libexec/velumin/MODEMDAT.INI libexec/velumin/KAVMENU.INI
          libexec/velumin/FORUM.LST
          share/applications/velumin.desktop share/icons/hicolor/scalable/apps/velumin.svg)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT IS_SYMLINK "${prefix}/bin/velumin")
  message(FATAL_ERROR "bin/velumin is not a link to the program folder")
endif()
file(STRINGS "${prefix}/share/applications/velumin.desktop" desktop)
foreach(line "Exec=velumin" "Icon=velumin" "Type=Application")
  if(NOT line IN_LIST desktop)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# A data folder that does not exist: the program must get as far as opening the
# member (so it found MODEMDAT.INI and KAVMENU.INI beside itself) and end with 2.
file(MAKE_DIRECTORY "${WORK}/config/velumin" "${WORK}/runtime")
file(WRITE "${WORK}/config/velumin/velumin.ini" "[Settings]\nBasePath=${WORK}/no-such-folder\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          "XDG_CONFIG_HOME=${WORK}/config" "XDG_RUNTIME_DIR=${WORK}/runtime" "HOME=${WORK}"
          "${prefix}/bin/velumin" /x "ABC12345;pw"
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET TIMEOUT 60)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "the installed program ended with ${rc}, not 2:\n${err}")
endif()
if(err MATCHES "が見つかりません")
  message(FATAL_ERROR "the installed program misses its INI files:\n${err}")
endif()
