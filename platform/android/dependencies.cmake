# Android: the libraries the desktop build takes from the system are built here from their
# sources (fetched by the Gradle build into EYECLINIC_ANDROID_DEPS), under the same target names
# the pkg-config lookups give, so the engine and the game build unchanged. SDL2 stays a shared
# library, loaded by SDL's activity, as SDL's Android guide has it; the rest is linked into the
# game's library.
set(EYECLINIC_ANDROID_DEPS "${CMAKE_CURRENT_LIST_DIR}/deps" CACHE PATH "Sources of SDL2, SDL2_mixer, SDL2_ttf, libpng, pugixml")
foreach(source SDL SDL_mixer SDL_ttf libpng pugixml)
  if(NOT EXISTS ${EYECLINIC_ANDROID_DEPS}/${source}/CMakeLists.txt)
    message(FATAL_ERROR "${EYECLINIC_ANDROID_DEPS}/${source} holds no sources; the Gradle build fetches them (platform/android/README.md)")
  endif()
endforeach()

# Other projects' warnings are theirs: they are built without this project's -Werror.
get_directory_property(_eyeclinic_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(_eyeclinic_deps_build ${CMAKE_BINARY_DIR}/deps)

set(SDL_SHARED ON CACHE BOOL "" FORCE)
set(SDL_STATIC OFF CACHE BOOL "" FORCE)
set(SDL_TEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${EYECLINIC_ANDROID_DEPS}/SDL ${_eyeclinic_deps_build}/SDL)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2)
endif()

set(BUILD_SHARED_LIBS OFF)
# WAV and MP3 (built-in decoders) are all the game plays.
set(SDL2MIXER_VENDORED OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2MIXER_INSTALL OFF CACHE BOOL "" FORCE)
foreach(codec CMD FLAC MOD MIDI OPUS VORBIS)
  set(SDL2MIXER_${codec} OFF CACHE BOOL "" FORCE)
endforeach()
set(SDL2MIXER_MP3 ON CACHE BOOL "" FORCE)
set(SDL2MIXER_WAVE ON CACHE BOOL "" FORCE)
add_subdirectory(${EYECLINIC_ANDROID_DEPS}/SDL_mixer ${_eyeclinic_deps_build}/SDL_mixer)

# FreeType from SDL_ttf's own submodule; no HarfBuzz shaping is needed.
set(SDL2TTF_VENDORED ON CACHE BOOL "" FORCE)
set(SDL2TTF_HARFBUZZ OFF CACHE BOOL "" FORCE)
set(SDL2TTF_SAMPLES OFF CACHE BOOL "" FORCE)
set(SDL2TTF_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${EYECLINIC_ANDROID_DEPS}/SDL_ttf ${_eyeclinic_deps_build}/SDL_ttf)

set(PNG_SHARED OFF CACHE BOOL "" FORCE)
set(PNG_STATIC ON CACHE BOOL "" FORCE)
set(PNG_TESTS OFF CACHE BOOL "" FORCE)
set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
add_subdirectory(${EYECLINIC_ANDROID_DEPS}/libpng ${_eyeclinic_deps_build}/libpng)

add_subdirectory(${EYECLINIC_ANDROID_DEPS}/pugixml ${_eyeclinic_deps_build}/pugixml)
if(NOT TARGET pugixml::pugixml)
  add_library(pugixml::pugixml ALIAS pugixml-static)
endif()

# The NDK's clang has not compiled this code here: a warning new to it must not stop the build
# (the desktop's GCC build keeps -Werror).
list(REMOVE_ITEM _eyeclinic_options -Werror)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_eyeclinic_options}")

# The names the engine links, as on the desktop.
function(eyeclinic_android_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
endfunction()
eyeclinic_android_target(PkgConfig::SDL2 SDL2::SDL2)
eyeclinic_android_target(PkgConfig::SDL2_MIXER SDL2_mixer)
eyeclinic_android_target(PkgConfig::SDL2_TTF SDL2_ttf)
eyeclinic_android_target(PkgConfig::GLES2 GLESv2)
# libpng's targets carry no include folders: its sources and its generated pnglibconf.h.
eyeclinic_android_target(PkgConfig::PNG png_static)
set_property(TARGET PkgConfig::PNG PROPERTY INTERFACE_INCLUDE_DIRECTORIES
             ${EYECLINIC_ANDROID_DEPS}/libpng ${_eyeclinic_deps_build}/libpng)
