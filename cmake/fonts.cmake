# The shipped font goes into the build's assets folder, which the program finds next to itself
# (<build>/assets beside <build>/app/voltlift); the web build packs it into its data. Only the
# bold face is shipped, cut down to the glyphs the game draws (tools/subset_font.py): the whole
# face is most of the page's download. Without fontTools the whole face is copied instead.
set(VOLTLIFT_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where DejaVu Sans is installed")
set(voltlift_font_source ${VOLTLIFT_FONT_DIR}/DejaVuSans-Bold.ttf)
set(VOLTLIFT_FONT ${CMAKE_BINARY_DIR}/assets/fonts/DejaVuSans-Bold.ttf)
# The regular face was shipped once; an old build folder must not keep packing it.
file(REMOVE ${CMAKE_BINARY_DIR}/assets/fonts/DejaVuSans.ttf)

# Debian's fontTools is for the system's python3, which a python3 earlier on PATH may not see.
find_program(VOLTLIFT_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VOLTLIFT_PYTHON3 python3)
set(voltlift_have_fonttools OFF)
set(voltlift_font_made)
if(VOLTLIFT_PYTHON3)
  execute_process(COMMAND ${VOLTLIFT_PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE fonttools_rc
                  OUTPUT_QUIET ERROR_QUIET)
  if(fonttools_rc EQUAL 0)
    set(voltlift_have_fonttools ON)
  endif()
endif()

if(NOT EXISTS ${voltlift_font_source})
  message(WARNING "DejaVuSans-Bold.ttf not found in ${VOLTLIFT_FONT_DIR} (fonts-dejavu-core); "
                  "the game's own font is left out and text falls back to the system's")
elseif(NOT voltlift_have_fonttools)
  message(WARNING "python3 with fontTools (python3-fonttools) not found: shipping the whole bold face, "
                  "not the glyphs the game draws")
  configure_file(${voltlift_font_source} ${VOLTLIFT_FONT} COPYONLY)
else()
  # The subset follows every text in the sources and the content.
  file(GLOB_RECURSE voltlift_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
       ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/content/*.json)
  set(voltlift_font_chars ${CMAKE_BINARY_DIR}/font_work/characters.txt)
  add_custom_command(
    OUTPUT ${VOLTLIFT_FONT} ${voltlift_font_chars}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets/fonts ${CMAKE_BINARY_DIR}/font_work
    COMMAND ${VOLTLIFT_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/subset_font.py make --chars ${voltlift_font_chars}
            ${voltlift_font_source} ${VOLTLIFT_FONT} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/app
            ${CMAKE_SOURCE_DIR}/content
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/subset_font.py ${voltlift_font_source} ${voltlift_texts}
    COMMENT "Cutting the bold face down to the glyphs the game draws"
    VERBATIM)
  set(voltlift_font_made ${VOLTLIFT_FONT})
endif()

# The glyph atlas beside the font (tools/glyph_atlas): the distance fields of the glyphs the game
# draws, made here rather than at every start. The tool runs on the building machine, so a
# browser build compiles it with the host's compiler.
set(VOLTLIFT_FONT_ATLAS ${CMAKE_BINARY_DIR}/assets/fonts/DejaVuSans-Bold.atlas)
set(voltlift_atlas_sources ${CMAKE_SOURCE_DIR}/tools/glyph_atlas/glyph_atlas.cpp
    ${CMAKE_SOURCE_DIR}/src/backend/gles/font_atlas.cpp ${CMAKE_SOURCE_DIR}/src/backend/gles/stb_impl.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/log.cpp)
set(voltlift_atlas_tool)
if(EXISTS ${voltlift_font_source})
  if(CMAKE_CROSSCOMPILING)
    find_program(VOLTLIFT_HOST_CXX NAMES c++ g++ clang++ PATHS /usr/bin NO_DEFAULT_PATH)
    if(VOLTLIFT_HOST_CXX)
      set(voltlift_atlas_tool ${CMAKE_BINARY_DIR}/font_work/glyph_atlas)
      add_custom_command(
        OUTPUT ${voltlift_atlas_tool}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/font_work
        COMMAND ${VOLTLIFT_HOST_CXX} -std=c++20 -O2 -DGLM_ENABLE_EXPERIMENTAL -DGLM_FORCE_XYZW_ONLY
                -I${CMAKE_SOURCE_DIR}/src ${voltlift_atlas_sources} -o ${voltlift_atlas_tool}
        DEPENDS ${voltlift_atlas_sources} ${CMAKE_SOURCE_DIR}/src/backend/gles/font_atlas.h
        COMMENT "The glyph atlas tool, for the building machine"
        VERBATIM)
    else()
      message(WARNING "No compiler for the building machine (c++): the glyph atlas is made at start-up")
    endif()
  else()
    add_executable(voltlift_glyph_atlas ${voltlift_atlas_sources})
    target_include_directories(voltlift_glyph_atlas PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_definitions(voltlift_glyph_atlas PRIVATE GLM_ENABLE_EXPERIMENTAL GLM_FORCE_XYZW_ONLY)
    target_link_libraries(voltlift_glyph_atlas PRIVATE glm::glm)
    set(voltlift_atlas_tool $<TARGET_FILE:voltlift_glyph_atlas>)
  endif()
endif()
if(voltlift_atlas_tool)
  set(voltlift_atlas_font ${VOLTLIFT_FONT})
  if(NOT voltlift_font_made)
    set(voltlift_atlas_font)
  endif()
  add_custom_command(
    OUTPUT ${VOLTLIFT_FONT_ATLAS}
    COMMAND ${voltlift_atlas_tool} ${VOLTLIFT_FONT} ${VOLTLIFT_FONT_ATLAS} ${voltlift_font_chars}
    DEPENDS ${voltlift_atlas_tool} ${voltlift_atlas_font} ${voltlift_font_chars}
    COMMENT "Rasterising the glyph atlas"
    VERBATIM)
  list(APPEND voltlift_font_made ${VOLTLIFT_FONT_ATLAS})
else()
  file(REMOVE ${VOLTLIFT_FONT_ATLAS})  # an old build's must not be packed without its font
endif()
add_custom_target(voltlift_fonts ALL DEPENDS ${voltlift_font_made})
# What the web build's data must be packed again after (app/CMakeLists.txt).
set_property(GLOBAL PROPERTY VOLTLIFT_FONT_MADE ${voltlift_font_made})
