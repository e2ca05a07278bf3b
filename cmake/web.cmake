# Settings of the browser build, made with Emscripten's toolchain file.
#
# The header-only libraries (GLM, nlohmann's JSON, CLI11, stb) are the build machine's Debian
# packages: their folders are staged into the build, so nothing else of /usr/include is seen.
set(VOLTLIFT_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only libraries are installed")
set(web_include ${CMAKE_BINARY_DIR}/host_include)
foreach(lib glm nlohmann CLI stb)
  if(NOT EXISTS ${VOLTLIFT_HOST_INCLUDE}/${lib})
    message(FATAL_ERROR "${VOLTLIFT_HOST_INCLUDE}/${lib} is missing (run ./tools/setup.sh)")
  endif()
  file(COPY ${VOLTLIFT_HOST_INCLUDE}/${lib} DESTINATION ${web_include})
endforeach()
foreach(target glm::glm nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${web_include})
endforeach()

# Coroutines: this libc++ has only <experimental/coroutine>, and symmetric transfer between
# routines needs WebAssembly tail calls. Exceptions are WebAssembly's own (JSON parsing throws).
# No threads: the simulated services answer on the main thread.
add_compile_options(-fcoroutines-ts -Wno-deprecated-experimental-coroutine -mtail-call -fwasm-exceptions)
add_compile_definitions(VOLTLIFT_EXPERIMENTAL_COROUTINES VOLTLIFT_SINGLE_THREADED VOLTLIFT_WEB=1)
add_link_options(-mtail-call -fwasm-exceptions)
