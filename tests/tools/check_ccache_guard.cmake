# cmake -DLAUNCHER=... -P check_ccache_guard.cmake
# Fails when the compiler launcher turns off ccache's check of include files
# changed too recently to be trusted.
foreach(word include_file_mtime include_file_ctime)
  if(LAUNCHER MATCHES "SLOPPINESS=[^;]*${word}")
    message(FATAL_ERROR "the compiler launcher sets ccache's sloppiness ${word}: "
                        "a file changed during a compile could be served from the cache (${LAUNCHER})")
  endif()
endforeach()
message(STATUS "ccache keeps its guard: ${LAUNCHER}")
