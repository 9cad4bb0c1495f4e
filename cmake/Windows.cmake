# The Windows form of the show, cross-built with cmake/mingw-w64.cmake against the libraries
# that scripts/windows/build-deps put in QUOREL_WINDOWS_DEPS.
#
# One executable that needs nothing but Windows itself and OpenAL32.dll beside it: a GUI
# program (no console window opens with it), SFML and the codecs linked in, and the C, C++ and
# thread runtimes linked in too (-static), since a Windows machine has none of MinGW's.
# OpenAL Soft stays a DLL, as its licence asks of a program that does not ship its source.

set_target_properties(quorel-invitation PROPERTIES WIN32_EXECUTABLE TRUE)
target_link_libraries(quorel-invitation PRIVATE sfml-main)
target_link_options(quorel-invitation PRIVATE -static)

set(openalLibrary "${QUOREL_WINDOWS_DEPS}/bin/OpenAL32.dll")
if(NOT EXISTS "${openalLibrary}")
    message(FATAL_ERROR "${openalLibrary} is missing; scripts/windows/build-deps builds it")
endif()
add_custom_command(TARGET quorel-invitation POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${openalLibrary}" "$<TARGET_FILE_DIR:quorel-invitation>"
    VERBATIM)

# The version that names the zip, for the packing script.
if(PROJECT_VERSION)
    file(WRITE "${CMAKE_BINARY_DIR}/version.txt" "${PROJECT_VERSION}\n")
else()
    file(WRITE "${CMAKE_BINARY_DIR}/version.txt" "0\n")
endif()
