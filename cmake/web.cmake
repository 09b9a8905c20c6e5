# The browser build: emscripten, WebGL 2, no SDL. scripts/web configures it with emcmake and
# passes where the emscripten-built Box2D and SQLite (BALLMAZE_WEB_DEPS), the subset font
# (BALLMAZE_WEB_FONT) and the bundle (BALLMAZE_WEB_BUNDLE) are. See docs/web.md.
set(BALLMAZE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "emscripten-built dependencies")
set(BALLMAZE_WEB_FONT "${CMAKE_SOURCE_DIR}/build-web/deps/font/game-font.ttf" CACHE FILEPATH "the subset CJK font")
set(BALLMAZE_WEB_BUNDLE "${CMAKE_SOURCE_DIR}/build-web/bundle" CACHE PATH "where the page goes")
set(BALLMAZE_WEB_ICONS "${CMAKE_SOURCE_DIR}/build-web/deps/icons" CACHE PATH
  "the page's icons (icon-*.png, drawn by packaging/make_icon.cpp; scripts/web makes them)")
set(BALLMAZE_WEB_DIR "${CMAKE_SOURCE_DIR}/web")

# Paths inside the page's file system (the bundle's preloaded data).
set(BALLMAZE_ASSET_DIR "/assets")
set(BALLMAZE_FONT_PATH "/font/game-font.ttf")

# C++ exceptions as WebAssembly exceptions (level and save data are parsed with them); the
# toolchain's <coroutine> shim comes first on the include path.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call)
include_directories(BEFORE SYSTEM ${BALLMAZE_WEB_DIR}/include)

add_library(box2d::box2d STATIC IMPORTED)
set_target_properties(box2d::box2d PROPERTIES IMPORTED_LOCATION ${BALLMAZE_WEB_DEPS}/lib/libbox2d.a
  INTERFACE_INCLUDE_DIRECTORIES ${BALLMAZE_WEB_DEPS}/include)
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${BALLMAZE_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${BALLMAZE_WEB_DEPS}/include)
foreach(t nlohmann_json::nlohmann_json glm::glm)
  add_library(${t} INTERFACE IMPORTED)
  set_target_properties(${t} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${BALLMAZE_WEB_DEPS}/include)
endforeach()
# The SDL libraries have browser backends instead (below); GL is WebGL 2 behind epoxy's header name.
foreach(t SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer SDL2_image::SDL2_image)
  add_library(${t} INTERFACE IMPORTED)
endforeach()
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
set_target_properties(PkgConfig::EPOXY PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${BALLMAZE_WEB_DIR}/include
  INTERFACE_LINK_OPTIONS "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")

# An engine folder's SDL sources give way to the browser's (web/engine/<folder>/*.cpp), the way a
# platform backend sits beside the core.
function(ballmaze_web_sources name var)
  set(_src ${${var}})
  list(FILTER _src EXCLUDE REGEX "/(window|text_raster|font_resource|sdl_audio_backend)\\.cpp$")
  file(GLOB _web CONFIGURE_DEPENDS ${BALLMAZE_WEB_DIR}/engine/${name}/*.cpp)
  set(${var} ${_src} ${_web} PARENT_SCOPE)
endfunction()
add_compile_definitions(BALLMAZE_WEB_FONT_PATH="${BALLMAZE_FONT_PATH}")

# The page: index.html (web/shell.html) + index.js + index.wasm + index.data (assets and font).
function(ballmaze_web_page app)
  file(GLOB _src CONFIGURE_DEPENDS ${BALLMAZE_WEB_DIR}/app/*.cpp)
  add_executable(ballmaze ${_src})
  # The page's loop leaves main, app::Run and RunBrowser by a JS exception (emscripten's
  # "unwind") and calls back into the frames they left. WebAssembly exceptions would run their
  # destructors on the way out (the world, the store, the driver); built without exceptions these
  # frames have no landing pads, so everything on their stacks stays as it was.
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/runner.cpp ${BALLMAZE_WEB_DIR}/app/main_web.cpp
    ${BALLMAZE_WEB_DIR}/app/browser_loop.cpp PROPERTIES COMPILE_OPTIONS "-fno-exceptions")
  # glibc's float functions ahead of musl's (web/libm/float_math.c says why).
  target_link_libraries(ballmaze PRIVATE ${app} ${BALLMAZE_WEB_DEPS}/lib/libglibc_float.a)
  set_target_properties(ballmaze PROPERTIES OUTPUT_NAME index SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY ${BALLMAZE_WEB_BUNDLE})
  target_link_options(ballmaze PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
    -lidbfs.js
    "SHELL:--shell-file ${BALLMAZE_WEB_DIR}/shell.html" "SHELL:--pre-js ${BALLMAZE_WEB_DIR}/pre.js" "SHELL:--pre-js ${BALLMAZE_WEB_DIR}/replay.js"
    "SHELL:--pre-js ${BALLMAZE_WEB_DIR}/one_tab.js"
    "SHELL:--preload-file ${BALLMAZE_ASSET_DIR_SOURCE}@/assets"
    "SHELL:--preload-file ${BALLMAZE_WEB_FONT}@${BALLMAZE_FONT_PATH}")
  # The installable, offline page (web/page): the manifest, its icons, the loader, then sw.js
  # stamped with the bundle's hash and the compressed copies (finish-bundle.mjs).
  find_program(BALLMAZE_NODE NAMES node nodejs REQUIRED)
  file(GLOB _icons ${BALLMAZE_WEB_ICONS}/icon-*.png)
  if(NOT _icons)
    message(FATAL_ERROR "no icons in BALLMAZE_WEB_ICONS (${BALLMAZE_WEB_ICONS}): scripts/web draws them")
  endif()
  add_custom_command(TARGET ballmaze POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${BALLMAZE_WEB_DIR}/page/manifest.webmanifest
      ${BALLMAZE_WEB_DIR}/page/loader.js ${_icons} ${BALLMAZE_WEB_BUNDLE}
    COMMAND ${BALLMAZE_NODE} ${BALLMAZE_WEB_DIR}/page/finish-bundle.mjs ${BALLMAZE_WEB_BUNDLE}
    VERBATIM)
  set_property(TARGET ballmaze APPEND PROPERTY LINK_DEPENDS ${BALLMAZE_WEB_DIR}/page/manifest.webmanifest
    ${BALLMAZE_WEB_DIR}/page/loader.js ${BALLMAZE_WEB_DIR}/page/sw.js ${BALLMAZE_WEB_DIR}/page/finish-bundle.mjs
    ${BALLMAZE_WEB_DIR}/shell.html ${BALLMAZE_WEB_DIR}/pre.js ${BALLMAZE_WEB_DIR}/replay.js
    ${BALLMAZE_WEB_DIR}/one_tab.js
    ${BALLMAZE_WEB_FONT})
endfunction()
set(BALLMAZE_ASSET_DIR_SOURCE "${CMAKE_SOURCE_DIR}/assets")
