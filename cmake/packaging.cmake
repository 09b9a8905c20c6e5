# Install rules and the .deb. `cmake --install build --prefix P` lays the game out as a desktop
# program: P/bin/ballmaze, P/share/ballmaze/assets (found by the program from its own place), the
# .desktop entry, icons, AppStream metainfo and the man page. `cpack -G DEB` in the build packs
# the same under /usr; its dependencies come from the libraries the program links.
include(GNUInstallDirs)
set(BALLMAZE_APP_ID io.github.ballmaze.BallMaze)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)

# The icon at each size, drawn by our own small program (no image tools needed on the build host).
add_executable(ballmaze_make_icon ${_pkg}/make_icon.cpp)
target_link_libraries(ballmaze_make_icon PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(BALLMAZE_ICON_SIZES 32 48 64 128 256)
set(_icons)
foreach(s ${BALLMAZE_ICON_SIZES})
  set(_png ${CMAKE_BINARY_DIR}/icons/${s}x${s}/${BALLMAZE_APP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${s}x${s}
    COMMAND ballmaze_make_icon ${s} ${_png}
    DEPENDS ballmaze_make_icon VERBATIM)
  list(APPEND _icons ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${s}x${s}/apps)
endforeach()
add_custom_target(ballmaze_icons ALL DEPENDS ${_icons})

install(TARGETS ballmaze RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ballmaze/assets)
install(FILES ${_pkg}/ballmaze.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${BALLMAZE_APP_ID}.svg)
install(FILES ${_pkg}/${BALLMAZE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/${BALLMAZE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/ballmaze.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ballmaze)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn the maze so the balls fall into the bucket")
set(CPACK_PACKAGE_CONTACT "Ball Maze developers <ballmaze@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# dpkg-shlibdeps names the packages of the linked libraries; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BALLMAZE_TESTS)
  # Installs into a fresh prefix and plays from there; the validators' test skips (77) without them.
  add_test(NAME install_and_play COMMAND ${_pkg}/install-test play ${CMAKE_BINARY_DIR})
  add_test(NAME install_validates COMMAND ${_pkg}/install-test validate ${CMAKE_BINARY_DIR})
  set_tests_properties(install_and_play install_validates PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
