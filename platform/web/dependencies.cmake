# The web build: the libraries the desktop build takes from the system were built with Emscripten
# by scripts/web-libs into EYECLINIC_WEB_PREFIX; here they get the target names the pkg-config
# lookups give, so the engine and the game build unchanged. None of Emscripten's own ports is used
# (they download at build time).
set(EYECLINIC_WEB_PREFIX "" CACHE PATH "Where scripts/web-libs installed the web builds of the libraries")
if(NOT EXISTS "${EYECLINIC_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "EYECLINIC_WEB_PREFIX (${EYECLINIC_WEB_PREFIX}) holds no web libraries; bash scripts/web builds them")
endif()

function(eyeclinic_web_library target archive)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${EYECLINIC_WEB_PREFIX}/lib/${archive}"
    # Plain -I, ahead of the SDL 1 headers Emscripten puts on the system path.
    IMPORTED_NO_SYSTEM TRUE
    INTERFACE_INCLUDE_DIRECTORIES "${EYECLINIC_WEB_PREFIX}/include;${EYECLINIC_WEB_PREFIX}/include/SDL2")
  if(ARGN)
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
  endif()
endfunction()

eyeclinic_web_library(ZLIB::ZLIB libz.a)
eyeclinic_web_library(PkgConfig::PNG libpng16.a ZLIB::ZLIB)
eyeclinic_web_library(eyeclinic_web_freetype libfreetype.a)
eyeclinic_web_library(pugixml::pugixml libpugixml.a)
eyeclinic_web_library(PkgConfig::SDL2 libSDL2.a)
eyeclinic_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a PkgConfig::SDL2)
eyeclinic_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a PkgConfig::SDL2 eyeclinic_web_freetype)
# WebGL 1 is OpenGL ES 2: Emscripten's own GL library, linked by default.
add_library(PkgConfig::GLES2 INTERFACE IMPORTED GLOBAL)
# engine/CMakeLists.txt asks for zlib by name; it is the one above.
set(ZLIB_FOUND TRUE)
