# What `cmake --install` puts beside the program (installed by src/main): the
# desktop entry and the icons in the hicolor theme. The stand-in backend of the
# build stays out.

# icons/NxN.png becomes share/icons/hicolor/NxN/apps/sorn.png.
file(GLOB sorn_icon_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/icons/*.png)
foreach(icon_file IN LISTS sorn_icon_files)
  get_filename_component(icon_size ${icon_file} NAME_WE)
  if(icon_size MATCHES "^[0-9]+x[0-9]+$")
    install(FILES ${icon_file} RENAME sorn.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon_size}/apps)
  endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/sorn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

if(SORN_BUILD_TESTS)
  add_test(NAME install_layout
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-install.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install_layout PROPERTIES LABELS unit)
endif()
