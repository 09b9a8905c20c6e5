# The layers hold: each case compiles a one-line source against one library's include directories
# (its own root and everything it links), the way that library's own code or a user of it would.
# An include across the layers must fail with the header not found; an allowed one must compile, so
# the check itself is seen to work. Case: <library> <header> <ok|fails>.
set(_layer_cases
  "engine_core     engine/core/node.h              ok"
  "engine_core     engine/tween/tween.h            fails"
  "engine_render   engine/render/ui_draw_list.h    ok"
  "engine_render   engine/ui/ui_system.h           fails"
  "engine_ui       engine/render/text_raster.h     ok"
  "engine_ui       engine/physics/rigid_body.h      fails"
  "game_ui         game/ui/ui_effector.h           ok"
  "game_ui         game/screens/screen_style.h     fails"
  "game_base       game/base/game_manager_base.h   ok"
  "game_base       game/balls/ball.h               fails"
  "game_base       game/host/ad_control.h          fails"
  "game_balls      game/balls/level_base.h         ok"
  "game_balls      game/level/level.h              fails"
  "game_balls      game/flow/game_manager.h        fails"
  "game_level      game/level/level_manager.h      ok"
  "game_level      game/balls/ball.h               ok"
  "game_level      game/flow/game_manager.h        fails"
  "game_level      game/host/ad_control.h          fails"
  "game_host       game/host/ad_control.h          ok"
  "game_host       game/flow/game_manager.h        fails"
  "game_host       game/level/level.h              fails"
  "game_flow       game/flow/game_manager.h        ok"
  "game_flow       game/level/level_manager.h      ok"
  "game_flow       game/screens/screens.h          fails"
  "game_screens    game/screens/screens.h          ok"
  "game_screens    game/presentation/show_fps.h    fails"
  "game_screens    app/options.h                   fails"
  "app             game/presentation/show_fps.h    ok")
set(_dir ${CMAKE_CURRENT_BINARY_DIR}/layers)
file(MAKE_DIRECTORY ${_dir})
foreach(c ${_layer_cases})
  string(REGEX REPLACE " +" ";" c "${c}")
  list(GET c 0 lib)
  list(GET c 1 header)
  list(GET c 2 expect)
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${header})
    message(FATAL_ERROR "tests/layers.cmake: no header src/${header}")
  endif()
  string(MAKE_C_IDENTIFIER "${lib}_${header}" id)
  file(WRITE ${_dir}/${id}.cpp "#include \"${header}\"\n")
  # The include directories a user of ${lib} gets (transitive over what it links).
  # /usr/include is left to the compiler: given as -I it breaks the C++ library's #include_next.
  set(_inc "$<FILTER:$<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
  file(GENERATE OUTPUT ${_dir}/${id}.rsp CONTENT "$<$<BOOL:${_inc}>:-I$<JOIN:${_inc},\n-I>>\n")
  add_test(NAME layers.${lib}.${expect}.${header}
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only @${_dir}/${id}.rsp ${_dir}/${id}.cpp)
  if(expect STREQUAL "fails")
    # gcc: "fatal error: engine/ui/ui_system.h: No such file"; clang: "'engine/ui/ui_system.h' file not found"
    string(REPLACE "." "\\." _h "${header}")
    set_tests_properties(layers.${lib}.${expect}.${header} PROPERTIES
      PASS_REGULAR_EXPRESSION "${_h}'?:? (No such file|file not found)")
  endif()
endforeach()

# A relative include ("../../game/ui/x.h") would find its header past the include roots above.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers.includes_are_paths_from_src
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include-graph --check-includes)
