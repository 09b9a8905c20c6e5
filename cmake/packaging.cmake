# Install rules and the .deb. `cmake --install build --prefix P [--strip]` lays the game out as a
# desktop game: P/games/ballmaze, P/share/ballmaze/assets (found by the program from its own place),
# the .desktop entry, icons, AppStream metainfo, the compressed man page, and the copyright and
# changelog under P/share/doc/ballmaze. `cpack -G DEB` in the build packs the same under /usr
# (stripped); its dependencies come from the libraries the program links.
include(GNUInstallDirs)
set(BALLMAZE_APP_ID io.github.ballmaze.ballmaze)
set(BALLMAZE_INSTALL_GAMESDIR games CACHE STRING "where the program goes under the prefix (Debian: games)")
set(BALLMAZE_MAINTAINER "Ball Maze developers <ballmaze@users.noreply.github.com>" CACHE STRING
  "the .deb's Maintainer field: Name <address>")
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)

# The icon at each size, drawn by our own small program (no image tools needed on the build host).
add_executable(ballmaze_make_icon ${_pkg}/make_icon.cpp)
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

# The man page and the changelog are installed gzipped (-n: no name or time inside, so a rebuild
# gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_gz)
foreach(pair "ballmaze.6|man/ballmaze.6.gz" "changelog|doc/changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 _in)
  list(GET pair 1 _out)
  set(_out ${CMAKE_BINARY_DIR}/packaging/${_out})
  get_filename_component(_dir ${_out} DIRECTORY)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${GZIP_PROGRAM} -9nc ${_pkg}/${_in} > ${_out}
    DEPENDS ${_pkg}/${_in})
  list(APPEND _gz ${_out})
endforeach()
add_custom_target(ballmaze_packaging_docs ALL DEPENDS ${_gz})

install(TARGETS ballmaze RUNTIME DESTINATION ${BALLMAZE_INSTALL_GAMESDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ballmaze/assets)
install(FILES ${_pkg}/ballmaze.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${BALLMAZE_APP_ID}.svg)
install(FILES ${_pkg}/${BALLMAZE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/${BALLMAZE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/man/ballmaze.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${_pkg}/copyright ${CMAKE_BINARY_DIR}/packaging/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ballmaze)
install(FILES ${_pkg}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ballmaze)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ballmaze)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual game: turn the maze so the balls fall into the bucket")
# The extended description, wrapped at 80 columns (CPack indents it and puts the summary first).
file(READ ${_pkg}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "${BALLMAZE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/ballmaze/ballmaze")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
