# What a release holds and how it is packed.
#
#   cmake --install          the programs, the manual page, the menu entry, the icons and the
#                            AppStream metainfo, under GNU directory names
#   make package (cpack)     build/quorel-invitation_VERSION_amd64.deb from that same tree, and
#                            build/quorel-invitation-VERSION-linux-x86_64.tar.gz, the portable
#                            folder: the executable with the libraries a stock desktop lacks
#
# The portable folder is its own install component, left out of a plain `cmake --install`.
include(GNUInstallDirs)

set(QUOREL_APP_ID "example.quorel.Invitation")
set(QUOREL_RELEASE_DATE "2026-12-18")      # the date of this version, for the AppStream release
# The event's web page, read from the show's own constants so that it is written once.
file(STRINGS "${CMAKE_SOURCE_DIR}/src/ShowConstants.hpp" webPageLine REGEX "webPageAddress = \"[^\"]+\"")
string(REGEX REPLACE ".*webPageAddress = \"([^\"]+)\".*" "\\1" QUOREL_WEB_PAGE "${webPageLine}")
if(NOT QUOREL_WEB_PAGE MATCHES "^https://")
    message(FATAL_ERROR "src/ShowConstants.hpp names no webPageAddress")
endif()
set(QUOREL_EVENT_DATE "2021-08-14 @ 15:00 CEST")
set(QUOREL_SCREENSHOT "${CMAKE_SOURCE_DIR}/docs/pictures/event-title.png")
set(QUOREL_PACKAGING "${CMAKE_SOURCE_DIR}/packaging")
set(QUOREL_ICON_SIZES 16 24 32 48 64 128 256 512)

# Programs ----------------------------------------------------------------------------------
install(TARGETS quorel-invitation quorel-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual page, menu entry, metainfo ----------------------------------------------------------
set(QUOREL_VERSION "${PROJECT_VERSION}")
configure_file("${QUOREL_PACKAGING}/quorel-invitation.6.in"
    "${CMAKE_BINARY_DIR}/packaging/quorel-invitation.6" @ONLY)
configure_file("${QUOREL_PACKAGING}/${QUOREL_APP_ID}.metainfo.xml.in"
    "${CMAKE_BINARY_DIR}/packaging/${QUOREL_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/quorel-invitation.6"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES "${QUOREL_PACKAGING}/${QUOREL_APP_ID}.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${QUOREL_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the logo generator paints the recipe afresh at each size, so no icon is a blurred
# downscale of the big logo.
set(iconFiles)
foreach(size IN LISTS QUOREL_ICON_SIZES)
    set(icon "${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${QUOREL_APP_ID}.png")
    add_custom_command(
        OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps"
        COMMAND quorel-logo --size ${size} "${CMAKE_SOURCE_DIR}/tools/logo/logo.txt" "${icon}"
        DEPENDS quorel-logo "${CMAKE_SOURCE_DIR}/tools/logo/logo.txt"
        COMMENT "Painting the ${size} x ${size} icon"
        VERBATIM)
    list(APPEND iconFiles "${icon}")
    install(FILES "${icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop-icons ALL DEPENDS ${iconFiles})

# The portable folder -------------------------------------------------------------------------
# The executable at its top, the bundled libraries in lib/, the .nfo, file_id.diz and a
# screenshot. The bundling script copies the libraries, gives every file its $ORIGIN RUNPATH,
# prints the highest C and C++ runtime symbol versions the folder needs and fails above the
# ceiling of glibc 2.35 and GCC 12's libstdc++.
install(TARGETS quorel-invitation RUNTIME DESTINATION .
    COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES "${QUOREL_PACKAGING}/portable/file_id.diz"
    DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES "${QUOREL_SCREENSHOT}" DESTINATION . RENAME quorel-invitation.png
    COMPONENT portable EXCLUDE_FROM_ALL)
# Needed only when the archive is made; the bundling step says so if it is missing.
find_program(QUOREL_PATCHELF patchelf)
if(NOT QUOREL_PATCHELF)
    set(QUOREL_PATCHELF patchelf)
endif()
install(CODE "
    execute_process(
        COMMAND /usr/bin/python3 \"${CMAKE_SOURCE_DIR}/scripts/release/bundle-portable\"
            --folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\"
            --executable quorel-invitation
            --system-libraries \"${QUOREL_PACKAGING}/portable/system-libraries.txt\"
            --nfo \"${QUOREL_PACKAGING}/portable/quorel-invitation.nfo.in\"
            --version ${PROJECT_VERSION}
            --patchelf \"${QUOREL_PATCHELF}\"
        RESULT_VARIABLE bundled)
    if(NOT bundled EQUAL 0)
        message(FATAL_ERROR \"the portable folder could not be made\")
    endif()"
    COMPONENT portable EXCLUDE_FROM_ALL)

# CPack -------------------------------------------------------------------------------------
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME "quorel-invitation")
set(CPACK_PACKAGE_VENDOR "Tesselmop, Brassfig, Ulvo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${QUOREL_WEB_PAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "invitation intro to the online event Quorel")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tesselmop <tesselmop@quorel.example>")
# The synopsis is the summary above; CPack indents these lines as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A real-time audiovisual invitation in the manner of a demoscene intro: it asks
whether to run in fullscreen, then plays a timeline of text scenes locked to its
own chip-style soundtrack, and ends on an information screen with a live
countdown to the event (${QUOREL_EVENT_DATE}). F opens the event's web page.
Font, music and logo are built into the one executable.")
set(CPACK_DEBIAN_FILE_NAME "quorel-invitation_${PROJECT_VERSION}_amd64.deb")
set(CPACK_PACKAGE_FILE_NAME "quorel-invitation-${PROJECT_VERSION}-linux-x86_64")
# Per generator: the archive packs only the portable component into a folder of its own name;
# the Debian package packs the full install under /usr.
configure_file("${CMAKE_SOURCE_DIR}/cmake/CPackPerGenerator.cmake.in"
    "${CMAKE_BINARY_DIR}/CPackPerGenerator.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackPerGenerator.cmake")
include(CPack)
