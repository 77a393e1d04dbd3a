# What `cmake --install` lays out and what `cpack` packs: the game ("game" component:
# the program and its data in share/sunbun, where Paths looks beside bin/) and the
# reference server ("server" component: the server, the content tool, the game's packs
# built from content/, a systemd unit and the scripts that give it its own user and
# /var/lib/sunbun-server).
# Included once by the top-level CMakeLists.txt after the programs are defined.

include(GNUInstallDirs)

# The game finds its data at <bin>/../share/sunbun; keep the two folders in step.
set(SB_GAME_DATA_DIR ${CMAKE_INSTALL_DATADIR}/sunbun)

if(TARGET sunbun)  # a build may leave the game out (SUNBUN_SKIP_TREES)
  install(TARGETS sunbun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
  # Texts, sounds, and the render resources the downloaded prefabs name by path.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/Localization ${PROJECT_SOURCE_DIR}/content/Sounds
                    ${PROJECT_SOURCE_DIR}/content/Materials ${PROJECT_SOURCE_DIR}/content/Meshes
          DESTINATION ${SB_GAME_DATA_DIR} COMPONENT game)
endif()

install(TARGETS sunbun-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
if(TARGET sunbun-content)
  install(TARGETS sunbun-content RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The packs the game downloads (characters, areas, the menu's room), built from this
  # checkout's content/ so that an installed server has something to serve without the
  # sources; the package's postinst puts them into the server's content folder.
  set(SB_SERVED_CONTENT_DIR ${PROJECT_BINARY_DIR}/served-content)
  file(GLOB_RECURSE served_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/packs/*)
  add_custom_command(OUTPUT ${SB_SERVED_CONTENT_DIR}/catalogue.json
    # Rebuilt from empty: a pack whose group was removed must not stay behind.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${SB_SERVED_CONTENT_DIR}
    COMMAND $<TARGET_FILE:sunbun-content> build ${PROJECT_SOURCE_DIR}/content ${SB_SERVED_CONTENT_DIR}
    DEPENDS sunbun-content ${served_inputs}
    COMMENT "Packing the downloadable content into ${SB_SERVED_CONTENT_DIR}"
    VERBATIM)
  add_custom_target(served-content ALL DEPENDS ${SB_SERVED_CONTENT_DIR}/catalogue.json)
  install(CODE "if(NOT EXISTS \"${SB_SERVED_CONTENT_DIR}/catalogue.json\")
    message(FATAL_ERROR \"${SB_SERVED_CONTENT_DIR} holds no packs: build the served-content target first\")
  endif()" COMPONENT server)
  install(DIRECTORY ${SB_SERVED_CONTENT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sunbun-server/content
          COMPONENT server)
endif()
# The unit names the installed program, so it is written at install time for the prefix
# being installed to (/usr when cpack packs).
install(CODE "set(SB_UNIT_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/server/sunbun-server.service.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/sunbun-server.service\" @ONLY)" COMPONENT server)
install(FILES ${PROJECT_BINARY_DIR}/packaging/sunbun-server.service
        DESTINATION lib/systemd/system COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/server/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/sunbun-server COMPONENT server)

# Debian packages, one per component: `cpack -G DEB` in a build configured with
# -DCPACK_PACKAGING_INSTALL_PREFIX=/usr -DSUNBUN_RECORD_CHECKOUT=OFF (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sunbun)
set(CPACK_PACKAGE_VENDOR "Sunbun team")
set(CPACK_PACKAGE_CONTACT "Sunbun team <sunbun@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME sunbun)
set(CPACK_COMPONENT_GAME_DESCRIPTION "Sunbun, an endless runner for children\nThe game program, its language texts and sounds, and the pictures and\ntracker data of the printed cards its scanner recognises.")
# The window's text is drawn with DejaVu Sans.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME sunbun-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Sunbun reference game server\nAccounts, online saves, leaderboard and content downloads for the game\n(the game's packs come with it), run by systemd as the sunbun-server user\nwith its data in /var/lib/sunbun-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/server/postinst
    ${PROJECT_SOURCE_DIR}/packaging/server/prerm
    ${PROJECT_SOURCE_DIR}/packaging/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
