# The Debian package: `cpack -G DEB` in a build folder (scripts/package makes a Release one) packs
# what `cmake --install` installs under /usr: the three programs, the Python module in Debian's
# dist-packages, the desktop entry, the file types and the icon.

include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_VENDOR "Orvanel")
set(CPACK_PACKAGE_CONTACT "Orvanel developers <orvanel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of two-dimensional complex optical fields")
# Debian's description: lines of at most 80 columns, which CPack indents as continuations.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Orvanel shows a complex optical field (an amplitude-phase map, a NumPy or"
  "MATLAB array, Re/Im text tables) as intensity, an off-axis hologram, phase"
  "palettes and zero lines, reads amplitude and phase under the pointer and"
  "finds the optical vortices. orvanel-render writes the same pictures from the"
  "command line, orvanel-field makes sample beams, and the Python module"
  "orvanel renders NumPy arrays.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt, the C library) come from dpkg-shlibdeps (Debian: dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# libspng, libzip, matio, zlib, libtiff and HDF5 are opened by name when the first file needs them, so
# dpkg-shlibdeps cannot see them: the package that holds each library found here is named.
function(orvanel_package_of_library out library)
  get_filename_component(real "${library}" REALPATH)
  set(candidates "${real}")
  # With merged /usr, a library of /lib may be found as /usr/lib, and the other way round.
  if(real MATCHES "^/usr(/lib.*)$")
    list(APPEND candidates "${CMAKE_MATCH_1}")
  elseif(real MATCHES "^/lib")
    list(APPEND candidates "/usr${real}")
  endif()
  foreach(path ${candidates})
    execute_process(COMMAND dpkg-query -S "${path}" OUTPUT_VARIABLE owner ERROR_QUIET
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(depends "")
find_program(ORVANEL_DPKG_QUERY dpkg-query)
if(ORVANEL_DPKG_QUERY)
  foreach(name spng zip matio z tiff hdf5)
    orvanel_package_of_library(package "${ORVANEL_LIBRARY_${name}}")
    if(package)
      list(APPEND depends ${package})
    else()
      message(STATUS "No Debian package holds ${ORVANEL_LIBRARY_${name}}: "
                     "the package will not depend on it")
    endif()
  endforeach()
endif()
if(TARGET orvanel)
  # Qt's window-system plugins (xcb, wayland) are only recommended by Qt's libraries.
  list(APPEND depends qt6-qpa-plugins)
endif()
if(TARGET orvanel_python)
  # The module is built for one minor version of Python, and its arrays are NumPy's.
  math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
  list(APPEND depends
       "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~)"
       "python3 (<< ${Python3_VERSION_MAJOR}.${next_minor})" python3-numpy)
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
if(TARGET orvanel)
  # The system's file-type database and menus learn the new types and entry (shared-mime-info's
  # and desktop-file-utils' triggers), and a desktop finds the icon in hicolor.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
endif()

include(CPack)

# The package installs and runs: it is unpacked into a scratch root, where orvanel-render, the
# window and the Python module start from the unpacked files alone.
if(ORVANEL_TESTS)
  # A module built with the sanitizers does not load into a Python without them.
  set(module "")
  if(TARGET orvanel_python AND NOT ORVANEL_SANITIZE)
    set(module ${Python3_EXECUTABLE} ${ORVANEL_PYTHON_INSTALL_DIR})
  endif()
  add_test(NAME debian_package
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/install_package.sh
                   ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${module})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77)
endif()
