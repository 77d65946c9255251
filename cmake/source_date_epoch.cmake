# The one time stamp that the build and the package write, so that the same sources give the same
# bytes: SOURCE_DATE_EPOCH when the builder sets it, else the last commit's time, else (a source
# tarball, which holds no git history) the time its changelog was last changed.
function(kelvaro_source_date_epoch result source_dir)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(${result} $ENV{SOURCE_DATE_EPOCH} PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND git -C ${source_dir} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
        file(TIMESTAMP ${source_dir}/debian/changelog epoch "%s" UTC)
    endif()
    set(${result} ${epoch} PARENT_SCOPE)
endfunction()
