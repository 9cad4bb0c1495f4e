# The Windows form of the show, cross-built with cmake/mingw-w64.cmake against the libraries
# that scripts/windows/build-deps put in QUOREL_WINDOWS_DEPS. Not a toolchain file: the top-level
# CMakeLists.txt includes it once the toolchain file, cmake/mingw-w64.cmake, has made WIN32 true.
#
# One executable that needs nothing but Windows itself and OpenAL32.dll beside it: a GUI
# program (no console window opens with it), SFML and the codecs linked in, and the C, C++ and
# thread runtimes linked in too (-static), since a Windows machine has none of MinGW's.
# OpenAL Soft stays a DLL, as its licence asks of a program that does not ship its source.

set_target_properties(quorel-invitation PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_libraries(quorel-invitation PRIVATE sfml-main)
# Stripped by the linker and stamped with time 0, so the same sources give the same bytes
# (strip, run afterwards, would stamp the current time again). The link map names every
# library linked in, which pack-zip checks against the zip's licence texts.
set(QUOREL_LINK_MAP "${CMAKE_BINARY_DIR}/quorel-invitation.map")
target_link_options(quorel-invitation PRIVATE -static -s LINKER:--no-insert-timestamp
    "LINKER:-Map=${QUOREL_LINK_MAP}")
# The oldest Windows the show runs on, written into the header, where Windows itself checks it
# and the .nfo reads it: Windows 7, the oldest its manifest names. The linker's default, XP x64,
# is not true of it: the executable and OpenAL32.dll import functions Vista brought
# (GetTickCount64, SHGetKnownFolderPath, avrt.dll).
target_link_options(quorel-invitation PRIVATE
    LINKER:--major-subsystem-version,6,--minor-subsystem-version,1
    LINKER:--major-os-version,6,--minor-os-version,1)
# Build paths stay out of the executable, so two build folders make the same bytes.
foreach(target IN ITEMS quorel_assets quorel quorel-invitation)
    target_compile_options(${target} PRIVATE "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
        "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
endforeach()

# The logo as the executable's icon, which Explorer shows before the program runs (the window's
# icon is set from the embedded logo at run time). A cross build cannot run its own logo
# generator: it is handed the one of a native build, which paints every image of the icon at
# its own size, as it paints the desktop icons.
set(QUOREL_HOST_LOGO "" CACHE FILEPATH "The logo generator built for the build machine")
if(NOT EXISTS "${QUOREL_HOST_LOGO}")
    message(FATAL_ERROR "the Windows build needs -DQUOREL_HOST_LOGO=PATH, the quorel-logo of a native build")
endif()
set(QUOREL_ICON_SIZES 256 48 32 24 16)
set(logoRecipe "${CMAKE_SOURCE_DIR}/tools/logo/logo.txt")
set(iconImages)
foreach(size IN LISTS QUOREL_ICON_SIZES)
    set(image "${CMAKE_BINARY_DIR}/icon/${size}.png")
    add_custom_command(
        OUTPUT "${image}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icon"
        COMMAND "${QUOREL_HOST_LOGO}" --size ${size} "${logoRecipe}" "${image}"
        DEPENDS "${QUOREL_HOST_LOGO}" "${logoRecipe}"
        VERBATIM)
    list(APPEND iconImages "${image}")
endforeach()
set(QUOREL_ICON_FILE "${CMAKE_BINARY_DIR}/quorel-invitation.ico")
add_custom_command(
    OUTPUT "${QUOREL_ICON_FILE}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/windows/make-icon" "${QUOREL_ICON_FILE}" ${iconImages}
    DEPENDS "${CMAKE_SOURCE_DIR}/scripts/windows/make-icon" ${iconImages}
    VERBATIM)

# The version resource and the manifest, from the project's one version.
enable_language(RC)
set(QUOREL_CREDITS "Tesselmop, Brassfig, Ulvo")
set(QUOREL_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(QUOREL_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(QUOREL_MANIFEST_FILE "${CMAKE_BINARY_DIR}/quorel-invitation.manifest")
set(resourceFile "${CMAKE_BINARY_DIR}/quorel-invitation.rc")
configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/quorel-invitation.manifest.in" "${QUOREL_MANIFEST_FILE}" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/packaging/windows/quorel-invitation.rc.in" "${resourceFile}" @ONLY)
set_source_files_properties("${resourceFile}" PROPERTIES
    OBJECT_DEPENDS "${QUOREL_ICON_FILE};${QUOREL_MANIFEST_FILE}")
target_sources(quorel-invitation PRIVATE "${resourceFile}")

set(openalLibrary "${QUOREL_WINDOWS_DEPS}/bin/OpenAL32.dll")
if(NOT EXISTS "${openalLibrary}")
    message(FATAL_ERROR "${openalLibrary} is missing; scripts/windows/build-deps builds it")
endif()
add_custom_command(TARGET quorel-invitation POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${openalLibrary}" "$<TARGET_FILE_DIR:quorel-invitation>"
    VERBATIM)

# The version that names the zip, for the packing script.
file(WRITE "${CMAKE_BINARY_DIR}/version.txt" "${PROJECT_VERSION}\n")
