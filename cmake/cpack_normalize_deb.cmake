# Run by cpack once it has made the package: CPack writes the three members of a .deb with the
# modes the builder's umask gave them. They are written again in ar's deterministic mode (owner
# 0, mode 644, no time stamp), so that the package's bytes do not depend on who built it.
find_program(AR ar REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(members ${deb}.members)
    file(REMOVE_RECURSE ${members})
    file(MAKE_DIRECTORY ${members})
    execute_process(COMMAND ${AR} x ${deb} WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${deb})
    execute_process(COMMAND ${AR} rcD ${deb} debian-binary control.tar.gz data.tar.gz
                    WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${members})
endforeach()
