# Run by cpack before it packs: the copyright and changelog that Debian's policy asks every
# package to carry go into the package alone, never into an upstream install.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(docdir ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_KELVARO_DOCDIR})
file(COPY ${CPACK_KELVARO_DEBIAN_DOCS} DESTINATION ${docdir}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The folders made here get the builder's umask; a package's are 755 whoever builds it.
execute_process(COMMAND chmod 755 ${docdir} ${docdir}/.. COMMAND_ERROR_IS_FATAL ANY)
