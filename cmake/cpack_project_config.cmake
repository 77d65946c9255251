# Read by cpack as it runs: the package's time stamps are the sources', whoever builds it.
include(${CMAKE_CURRENT_LIST_DIR}/source_date_epoch.cmake)
kelvaro_source_date_epoch(epoch ${CPACK_KELVARO_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
