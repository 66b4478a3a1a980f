# Install layout and the Debian package.
#   bin/                              velmora, velmora-sim, velmora-cli, velmora-desktop
#   share/velmora/                    the window's images (found when the working folder has none)
#   share/applications/               velmora.desktop
#   share/icons/hicolor/<size>/apps/  velmora.png, scaled from favicon.png at build time
#   lib/udev/rules.d/                 access to the instrument's serial port
include(GNUInstallDirs)

set(_pkg ${CMAKE_CURRENT_LIST_DIR})

foreach(program velmora velmora-sim velmora-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
install(PROGRAMS ${_pkg}/velmora-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/favicon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
install(FILES ${CMAKE_SOURCE_DIR}/icon/favicon.ico DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/icon)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/icon/colour DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/icon
        FILES_MATCHING PATTERN "*.png")

install(FILES ${_pkg}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/70-velmora.rules DESTINATION lib/udev/rules.d)

# Theme icons: a small Qt tool scales the 64 px favicon to each size.
add_executable(velmora-scale-icon ${_pkg}/scaleIcon.cpp)
target_link_libraries(velmora-scale-icon PRIVATE Qt5::Gui)
set_target_properties(velmora-scale-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_BINARY_DIR}/packaging)
set(_icon_outputs)
foreach(size 16 22 24 32 48 64 128 256)
    set(_out ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/apps/velmora.png)
    add_custom_command(
        OUTPUT ${_out}
        COMMAND velmora-scale-icon ${CMAKE_SOURCE_DIR}/favicon.png ${_out} ${size}
        DEPENDS velmora-scale-icon ${CMAKE_SOURCE_DIR}/favicon.png
        COMMENT "Theme icon ${size}x${size}"
        VERBATIM)
    list(APPEND _icon_outputs ${_out})
endforeach()
add_custom_target(velmora_icons ALL DEPENDS ${_icon_outputs})
install(DIRECTORY ${CMAKE_BINARY_DIR}/packaging/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Acquisition and analysis for a quartz crystal microbalance")
set(CPACK_PACKAGE_CONTACT "Velmora developers <velmora@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The run-time libraries (Qt, QCustomPlot, libxml2, the HDF5 library of the raw-sweep archive:
# libhdf5-103-1 on bookworm) come from dpkg-shlibdeps, named as the target suite names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pkg}/debian/postinst ${_pkg}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
