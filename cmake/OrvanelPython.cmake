# What the Python module needs: a Python 3 that imports NumPy and has its C headers, and pybind11.
# The python3 on PATH may be one without NumPy (a pyenv one, say) while Debian's /usr/bin/python3
# has python3-numpy, so the first of the two that has both is taken, unless Python3_EXECUTABLE
# names one. Sets ORVANEL_PYTHON_FOUND.

set(ORVANEL_PYTHON_FOUND OFF)
# The fuzzers instrument every target for libFuzzer, which a module loaded by Python cannot carry.
if(ORVANEL_FUZZ)
  return()
endif()

if(NOT Python3_EXECUTABLE)
  set(probe [=[
import os, sys, sysconfig
import numpy
if not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")):
    sys.exit(1)
print(sys.executable)
]=])
  find_program(orvanel_path_python python3 NO_CACHE)
  foreach(candidate IN ITEMS ${orvanel_path_python} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "${probe}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE interpreter OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND interpreter)
      set(Python3_EXECUTABLE ${interpreter} CACHE FILEPATH "The Python the module is built for")
      break()
    endif()
  endforeach()
endif()

if(Python3_EXECUTABLE)
  find_package(Python3 COMPONENTS Interpreter Development.Module NumPy QUIET)
  if(Python3_FOUND)
    find_package(pybind11 2.6 CONFIG QUIET)
    if(pybind11_FOUND)
      set(ORVANEL_PYTHON_FOUND ON)
      # pybind11 links the module of an optimised build with a plain -flto, which has g++ note
      # that it partitions the link one part after another; -flto=auto runs the parts as jobs.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TARGET pybind11::lto)
        get_target_property(options pybind11::lto INTERFACE_LINK_OPTIONS)
        if(options)
          list(TRANSFORM options REPLACE ":-flto>$" ":-flto=auto>")
          set_property(TARGET pybind11::lto PROPERTY INTERFACE_LINK_OPTIONS "${options}")
        endif()
      endif()
    endif()
  endif()
endif()
if(NOT ORVANEL_PYTHON_FOUND)
  message(STATUS "No Python module: it needs a Python 3 with NumPy and its headers, and pybind11")
endif()
