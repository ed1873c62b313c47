# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# make uninstall: removes every file that the last install from a build
# directory put in place, as CMake listed them in install_manifest.txt
# (without DESTDIR, which is put in front again), then the directory they
# leave empty that is Tolvane's own (the book's).
#   cmake -DMANIFEST=build/install_manifest.txt [-DDESTDIR=dir] -P cmake/uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "make uninstall: ${MANIFEST} not found: nothing was installed from this build directory.")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(installed IN LISTS files)
  set(f "${DESTDIR}${installed}")
  if(EXISTS "${f}" OR IS_SYMLINK "${f}")
    file(REMOVE "${f}")
    message(STATUS "Removed ${f}")
  else()
    message(STATUS "Already gone: ${f}")
  endif()
  get_filename_component(dir "${f}" DIRECTORY)
  get_filename_component(dirName "${dir}" NAME)
  if(dirName STREQUAL "tolvane" AND IS_DIRECTORY "${dir}")
    file(GLOB left "${dir}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${dir}")
      message(STATUS "Removed ${dir}/")
    endif()
  endif()
endforeach()
