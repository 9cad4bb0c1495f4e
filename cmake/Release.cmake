# What a release holds and how it is packed.
#
#   cmake --install          the programs, the manual pages, the menu entry, the icons and the
#                            AppStream metainfo, under GNU directory names (the show in games/)
#   make package             debian/ builds the two Debian packages from this tree (component
#                            show: quorel-invitation, component capture: quorel-capture), and
#                            scripts/release/make-portable packs the portable folder (component
#                            portable) into build/quorel-invitation-VERSION-linux-x86_64.tar.gz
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
# The event's date as the title scene writes it, derived from the show's constants; a change
# there configures the build again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/ShowConstants.hpp")
execute_process(COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/release/show_facts.py" event-date
    OUTPUT_VARIABLE QUOREL_EVENT_DATE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE eventDateFailed)
if(eventDateFailed OR NOT QUOREL_EVENT_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] ")
    message(FATAL_ERROR "scripts/release/show_facts.py finds no event date in src/ShowConstants.hpp")
endif()
set(QUOREL_SCREENSHOT "${CMAKE_SOURCE_DIR}/docs/pictures/event-title.png")
set(QUOREL_PACKAGING "${CMAKE_SOURCE_DIR}/packaging")
set(QUOREL_ICON_SIZES 16 24 32 48 64 128 256 512)
# Debian keeps games apart from other programs (/usr/games); the capture tool is not one.
set(QUOREL_INSTALL_GAMESDIR "games" CACHE STRING "Where the show is installed, under the prefix")
# Files shipped beside the documentation of the show's package and of the portable archive.
file(STRINGS "${QUOREL_PACKAGING}/release-extras.txt" QUOREL_RELEASE_EXTRAS REGEX "^[^#]")

# Programs ----------------------------------------------------------------------------------
install(TARGETS quorel-invitation RUNTIME DESTINATION ${QUOREL_INSTALL_GAMESDIR} COMPONENT show)
install(TARGETS quorel-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT capture)
foreach(extra IN LISTS QUOREL_RELEASE_EXTRAS)
    install(FILES "${CMAKE_SOURCE_DIR}/${extra}" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorel-invitation
        COMPONENT show)
    install(FILES "${CMAKE_SOURCE_DIR}/${extra}" DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
endforeach()

# Manual page, menu entry, metainfo ----------------------------------------------------------
set(QUOREL_VERSION "${PROJECT_VERSION}")
configure_file("${QUOREL_PACKAGING}/quorel-invitation.6.in"
    "${CMAKE_BINARY_DIR}/packaging/quorel-invitation.6" @ONLY)
configure_file("${QUOREL_PACKAGING}/quorel-capture.1.in"
    "${CMAKE_BINARY_DIR}/packaging/quorel-capture.1" @ONLY)
configure_file("${QUOREL_PACKAGING}/${QUOREL_APP_ID}.metainfo.xml.in"
    "${CMAKE_BINARY_DIR}/packaging/${QUOREL_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/quorel-invitation.6"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT show)
install(FILES "${CMAKE_BINARY_DIR}/packaging/quorel-capture.1"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT capture)
install(FILES "${QUOREL_PACKAGING}/${QUOREL_APP_ID}.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT show)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${QUOREL_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT show)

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
    install(FILES "${icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        COMPONENT show)
endforeach()
add_custom_target(desktop-icons ALL DEPENDS ${iconFiles})

# The portable folder -------------------------------------------------------------------------
# The executable at its top, the .nfo, file_id.diz and a screenshot; make-portable then bundles
# the libraries into lib/ and their licences into LICENSES/ (scripts/release/bundle-portable).
install(TARGETS quorel-invitation RUNTIME DESTINATION .
    COMPONENT portable EXCLUDE_FROM_ALL)
# file_id.diz names the event's date and web page as the show does.
configure_file("${QUOREL_PACKAGING}/portable/file_id.diz.in"
    "${CMAKE_BINARY_DIR}/packaging/portable/file_id.diz" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/portable/file_id.diz"
    DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES "${QUOREL_SCREENSHOT}" DESTINATION . RENAME quorel-invitation.png
    COMPONENT portable EXCLUDE_FROM_ALL)

# The version, for the portable archive's name and its .nfo.
file(WRITE "${CMAKE_BINARY_DIR}/packaging/version.txt" "${PROJECT_VERSION}\n")
