# The libraries of the tool, all from the distribution's packages: CLI11,
# {fmt}, nlohmann/json and xxHash used header-only, and zlib linked
# statically into the Windows program.
#
# A cross build must not search the build machine's /usr/include (its C
# library headers would shadow the target's), so the four header-only
# libraries are linked one by one into a folder of the build tree.
set(QXTRACE_HOST_INCLUDE "/usr/include" CACHE PATH "Where the header-only libraries are installed")

add_library(qxtrace_libraries INTERFACE)
target_compile_definitions(qxtrace_libraries INTERFACE FMT_HEADER_ONLY XXH_INLINE_ALL)

if(CMAKE_CROSSCOMPILING)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/header-libraries)
  file(MAKE_DIRECTORY ${staged})
  foreach(item CLI fmt nlohmann xxhash.h xxh3.h)
    if(NOT EXISTS ${QXTRACE_HOST_INCLUDE}/${item})
      message(FATAL_ERROR "qxtrace needs ${QXTRACE_HOST_INCLUDE}/${item} (libcli11-dev, libfmt-dev, nlohmann-json3-dev, libxxhash-dev)")
    endif()
    if(NOT EXISTS ${staged}/${item})
      file(CREATE_LINK ${QXTRACE_HOST_INCLUDE}/${item} ${staged}/${item} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(qxtrace_libraries SYSTEM INTERFACE ${staged})

  find_path(QXTRACE_ZLIB_INCLUDE zlib.h REQUIRED)
  find_library(QXTRACE_ZLIB NAMES libz.a z REQUIRED)
  target_include_directories(qxtrace_libraries SYSTEM INTERFACE ${QXTRACE_ZLIB_INCLUDE})
  target_link_libraries(qxtrace_libraries INTERFACE ${QXTRACE_ZLIB})
else()
  find_package(ZLIB REQUIRED)
  target_link_libraries(qxtrace_libraries INTERFACE ZLIB::ZLIB)
endif()
