# Install layout and the Debian package. Included last from the top-level CMakeLists.txt, once
# every program target exists.
include(GNUInstallDirs)
# The package's own name, not the project's spelling.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/trapwise)

set(TRAPWISE_APP_ID org.trapwise.Trapwise)
set(TRAPWISE_HELP_DIR ${CMAKE_INSTALL_FULL_DATADIR}/trapwise)
set(_generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS trapwise trapwise-host trapwise-store trapwise-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The help file, found beside the installed programs wherever the tree was unpacked.
install(FILES ${PROJECT_SOURCE_DIR}/docs/Tallowin.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/trapwise)
file(RELATIVE_PATH _help_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${TRAPWISE_HELP_DIR})
target_compile_definitions(trapwise_ui PRIVATE TRAPWISE_INSTALLED_HELP_DIR="${_help_from_bin}")

# Desktop entry, AppStream metadata and the icon theme's pictures, drawn by the window's own code.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${TRAPWISE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${TRAPWISE_APP_ID}.metainfo.xml
               ${_generated}/${TRAPWISE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_generated}/${TRAPWISE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

add_executable(trapwise-icon-export ${PROJECT_SOURCE_DIR}/packaging/icon_export.cpp)
target_link_libraries(trapwise-icon-export PRIVATE trapwise_ui)
set(_icon_sizes 16 32 48 64 128 256)
set(_icons)
foreach(_size IN LISTS _icon_sizes)
    list(APPEND _icons ${_generated}/icons/${_size}x${_size}/apps/${TRAPWISE_APP_ID}.png)
endforeach()
add_custom_command(
    OUTPUT ${_icons}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:trapwise-icon-export> ${_generated}/icons ${TRAPWISE_APP_ID} ${_icon_sizes}
    DEPENDS trapwise-icon-export
    COMMENT "Drawing the icon theme's pictures")

# Manual pages and the changelog, compressed as Debian wants them.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(_compressed)
foreach(_page trapwise trapwise-host trapwise-store trapwise-lsp)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${_page}.1 ${_generated}/man/${_page}.1 @ONLY)
    add_custom_command(
        OUTPUT ${_generated}/man/${_page}.1.gz
        COMMAND ${GZIP_EXECUTABLE} -9nkf ${_generated}/man/${_page}.1
        DEPENDS ${_generated}/man/${_page}.1)
    list(APPEND _compressed ${_generated}/man/${_page}.1.gz)
    install(FILES ${_generated}/man/${_page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${_generated}/changelog @ONLY)
add_custom_command(
    OUTPUT ${_generated}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${_generated}/changelog
    DEPENDS ${_generated}/changelog)
list(APPEND _compressed ${_generated}/changelog.gz)
add_custom_target(trapwise-install-files ALL DEPENDS ${_icons} ${_compressed})

install(DIRECTORY ${_generated}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/trapwise-store
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md ${_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample project the README's first steps open.
file(GLOB _example CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/demo-project/*.vbp ${PROJECT_SOURCE_DIR}/demo-project/*.bas
     ${PROJECT_SOURCE_DIR}/demo-project/*.cls ${PROJECT_SOURCE_DIR}/demo-project/*.frm)
install(FILES ${_example} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package: scripts/package builds it from the release preset with the prefix /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trapwise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Trapwise developers")
set(CPACK_PACKAGE_CONTACT "Trapwise developers <trapwise@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "numbered error handlers for Visual Basic projects")
# Lines of at most 80 columns, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Trapwise hands out custom error numbers per project, counting down from\n\
32767, builds the matching error handler text and puts it on the clipboard,\n\
and keeps one record per handler so that a number reported by a running\n\
program leads back to its procedure.\n\n\
The package holds the add-in, a small stand-in development environment that\n\
loads it, and a command-line tool for the store.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# trapwise-store's completion is read by bash-completion only.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
