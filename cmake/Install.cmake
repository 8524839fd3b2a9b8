include(GNUInstallDirs)

# orvalis_install_program(TARGET <target> NAME <command> ID <desktop id> DESCRIPTION <text>)
# Installs the program under its lower-case command name, with its desktop entry, AppStream
# metadata and icons from packaging/. The build keeps the target's own file name.
function(orvalis_install_program)
    cmake_parse_arguments(P "" "TARGET;NAME;ID;DESCRIPTION" "" ${ARGN})
    if(WIN32)
        # Windows: the program keeps its name, at the top of its folder beside the DLLs
        # (packaging/windows); no desktop entry there. Its icon and version are resources in
        # the .exe, which the Start menu and Explorer read.
        set(ORVALIS_RC_NAME ${P_TARGET})
        set(ORVALIS_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/${P_ID}.ico)
        set(ORVALIS_RC_DESCRIPTION "${P_DESCRIPTION}")
        configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/programma.rc.in
            ${CMAKE_CURRENT_BINARY_DIR}/${P_TARGET}.rc @ONLY)
        target_sources(${P_TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${P_TARGET}.rc)
        install(TARGETS ${P_TARGET} RUNTIME DESTINATION .)
        return()
    endif()
    set(pkg ${PROJECT_SOURCE_DIR}/packaging)
    install(PROGRAMS $<TARGET_FILE:${P_TARGET}> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${P_NAME})
    # A renamed file is not a target to CMake, so `--strip` (and CPack) need telling.
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${P_NAME}\")
        endif()")
    install(FILES ${pkg}/${P_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${pkg}/${P_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(DIRECTORY ${pkg}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "${P_ID}.*")
endfunction()
