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

# The page's own files beside voltlift.js, .wasm and .data in `dir`, as the target `page`:
# index.html, the manifest, the icons, the audio worklet and the service worker, the last with
# the build's version (see web_page.cmake). Made again when `program` links or a page file changes.
function(voltlift_ship_page page program dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/web/*)
  add_custom_command(OUTPUT ${dir}/service-worker.js ${dir}/index.html
    COMMAND ${CMAKE_COMMAND} -DPAGE_SOURCE=${PROJECT_SOURCE_DIR}/app/web -DPAGE_DIR=${dir}
            -P ${PROJECT_SOURCE_DIR}/cmake/web_page.cmake
    DEPENDS ${program} ${sources} ${PROJECT_SOURCE_DIR}/cmake/web_page.cmake
    COMMENT "The page, with the build's version"
    VERBATIM)
  add_custom_target(${page} ALL DEPENDS ${dir}/service-worker.js ${dir}/index.html)
endfunction()
