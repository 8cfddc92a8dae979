# Installing the game on Linux: the install rules (GNUInstallDirs), the desktop entry,
# the icon, the AppStream metainfo, the .deb built by CPack, and the tests of all of it.
include(GNUInstallDirs)
set(OB_DIST_DIR ${CMAKE_CURRENT_LIST_DIR})
set(OB_DIST_OUT ${CMAKE_BINARY_DIR}/dist)
set(OB_URL_SCREENSHOTS "https://example.invalid/office-boss/screenshots" CACHE STRING
  "where the metainfo's screenshots (docs/screenshots) are published")

# The icon, drawn at build time; the window's copy is compiled into the game.
set(OB_ICON_SIZES 48 64 128 256 512)
set(OB_ICON_PNGS)
foreach(size ${OB_ICON_SIZES})
  list(APPEND OB_ICON_PNGS ${OB_DIST_OUT}/icons/${size}x${size}/${OB_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${OB_DIST_OUT}/${OB_APP_ID}.svg ${OB_ICON_PNGS} ${OB_DIST_OUT}/window_icon.cpp
  COMMAND python3 ${OB_DIST_DIR}/make_icon.py ${OB_DIST_OUT} ${OB_APP_ID}
  DEPENDS ${OB_DIST_DIR}/make_icon.py
  COMMENT "Drawing the icon")
target_sources(ob_desktop_objects PRIVATE ${OB_DIST_OUT}/window_icon.cpp)

configure_file(${OB_DIST_DIR}/office-boss.desktop.in ${OB_DIST_OUT}/${OB_APP_ID}.desktop @ONLY)
configure_file(${OB_DIST_DIR}/office-boss.metainfo.xml.in ${OB_DIST_OUT}/${OB_APP_ID}.metainfo.xml @ONLY)

install(TARGETS office-boss RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS office-boss-window LIBRARY DESTINATION ${OB_WINDOW_MODULE_DIR})
# The data's place beside bin/ is what the game looks for (driver/assets_dir.h).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/scenes ${CMAKE_SOURCE_DIR}/assets/music DESTINATION ${CMAKE_INSTALL_DATADIR}/office-boss)
install(FILES ${OB_NAVMESH} DESTINATION ${CMAKE_INSTALL_DATADIR}/office-boss)
install(FILES ${OB_DIST_OUT}/${OB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OB_DIST_OUT}/${OB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${OB_DIST_OUT}/${OB_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${OB_ICON_SIZES})
  install(FILES ${OB_DIST_OUT}/icons/${size}x${size}/${OB_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${OB_DIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/office-boss)

# The .deb: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME office-boss)
set(CPACK_PACKAGE_VENDOR "The ${OB_GAME_NAME} developers")
set(CPACK_PACKAGE_CONTACT "The ${OB_GAME_NAME} developers <office-boss@example.invalid>" CACHE STRING
  "the .deb's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D office game: be the boss of a small company for a day")
set(CPACK_PACKAGE_DESCRIPTION "Walk the office, answer your staff's questions to move the day's sales,
trust and stress, and let off stress in berserk mode. Progress is kept in
~/.local/share/office-boss.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the binary links come from dpkg-shlibdeps; what it opens at run time does not
# show there: OpenGL (through libepoxy and SDL) and a Japanese font (through fontconfig).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-ipafont-gothic | fonts-japanese-gothic")
include(CPack)

# The tests: the validators, an install moved elsewhere that plays a day, and the .deb.
# desktop-file-validate exits 0 on hints and warnings: any word from it fails the test.
add_test(NAME dist.desktop_entry
  COMMAND sh -c "out=$(desktop-file-validate \"$0\") && test -z \"$out\" || { echo \"$out\"; exit 1; }"
          ${OB_DIST_OUT}/${OB_APP_ID}.desktop)
add_test(NAME dist.metainfo COMMAND appstreamcli validate --no-net ${OB_DIST_OUT}/${OB_APP_ID}.metainfo.xml)
# The sanitizers write source paths into the binary for their reports, whatever the prefix maps
# say: only a build without them is checked for build paths.
set(OB_PATH_CHECK check)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(OB_PATH_CHECK skip)
endif()
add_test(NAME dist.installed_day
  COMMAND ${OB_DIST_DIR}/tests/installed_day.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${OB_APP_ID}
          "${OB_GAME_NAME} ${PROJECT_VERSION}" ${OB_PATH_CHECK})
add_test(NAME dist.deb
  COMMAND ${OB_DIST_DIR}/tests/deb.sh ${CMAKE_BINARY_DIR} ${OB_APP_ID} "${OB_GAME_NAME} ${PROJECT_VERSION}")
add_test(NAME dist.window_identity
  COMMAND ${OB_DIST_DIR}/tests/window_identity.sh $<TARGET_FILE:office-boss> ${OB_DIST_OUT}/${OB_APP_ID}.desktop)
set_tests_properties(dist.window_identity PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
# Both install from the build tree, which keeps one install manifest.
set_tests_properties(dist.installed_day dist.deb PROPERTIES RESOURCE_LOCK build_install)
