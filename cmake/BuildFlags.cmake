# Hardening, as Debian hardens its packages and a step beyond: dpkg-buildflags with every
# hardening feature (stack protector, fortified string and memory functions, format checks,
# read-only relocations bound at start), and control-flow protection (IBT and shadow stack
# notes) on x86-64, which bookworm's dpkg-buildflags does not add yet. Every build that ships
# takes them: the portable archive and the capture program from this build, the Debian packages
# from debian/rules, which gets the same flags through dh and switches this off
# (-DQUOREL_DPKG_BUILDFLAGS=OFF). The optimisation and debug flags stay the build type's, and
# the paths stay out of the programs through the file prefix maps above.
option(QUOREL_DPKG_BUILDFLAGS "Harden with dpkg-buildflags' hardening=+all" ON)

set(QUOREL_HARDENING_OPTIONS "hardening=+all reproducible=-fixfilepath,-fixdebugpath")
# Debian 12's C start files carry no IBT and shadow-stack notes, so the linker would drop them
# from the whole program: it is told to keep them (those files do nothing either feature trips
# over). debian/rules says the same.
set(QUOREL_CONTROL_FLOW_FLAG "")
set(QUOREL_CONTROL_FLOW_LINK "")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(QUOREL_CONTROL_FLOW_FLAG "-fcf-protection")
    set(QUOREL_CONTROL_FLOW_LINK "-Wl,-z,ibt,-z,shstk")
endif()

# The flags of one variable (CXXFLAGS, CPPFLAGS, LDFLAGS) as a list, without -O and -g.
function(quorel_dpkg_buildflags variable result)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${QUOREL_HARDENING_OPTIONS}"
            "DEB_CFLAGS_MAINT_APPEND=${QUOREL_CONTROL_FLOW_FLAG}"
            "DEB_CXXFLAGS_MAINT_APPEND=${QUOREL_CONTROL_FLOW_FLAG}"
            "DEB_LDFLAGS_MAINT_APPEND=${QUOREL_CONTROL_FLOW_LINK}"
            "${QUOREL_DPKG_BUILDFLAGS_PROGRAM}" --get ${variable}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    set(${result} ${flags} PARENT_SCOPE)
endfunction()

if(QUOREL_DPKG_BUILDFLAGS)
    find_program(QUOREL_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
endif()
if(QUOREL_DPKG_BUILDFLAGS AND QUOREL_DPKG_BUILDFLAGS_PROGRAM)
    quorel_dpkg_buildflags(CFLAGS hardenedC)
    quorel_dpkg_buildflags(CXXFLAGS hardenedCxx)
    quorel_dpkg_buildflags(CPPFLAGS hardenedPreprocessor)
    quorel_dpkg_buildflags(LDFLAGS hardenedLink)
    add_compile_options("$<$<COMPILE_LANGUAGE:C>:${hardenedC}>" "$<$<COMPILE_LANGUAGE:CXX>:${hardenedCxx}>")
    # Fortified functions need the optimiser, which a Debug build goes without.
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${hardenedPreprocessor}>")
    add_link_options(${hardenedLink})
    string(JOIN " " shown ${hardenedCxx} ${hardenedPreprocessor} ${hardenedLink})
    message(STATUS "Hardened with dpkg-buildflags: ${shown}")
else()
    if(QUOREL_DPKG_BUILDFLAGS)
        message(STATUS "No dpkg-buildflags (dpkg-dev): built with fortified functions and -z relro,now only")
    endif()
    # Without Debian's tools (or inside the Debian build, which passes its own): checked string
    # and memory functions where optimisation lets the compiler see sizes, and relocations
    # read-only, bound at start.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro,-z,now)
endif()
