# IBM Z: big-endian, so that no byte-order assumption in the codec goes unseen.
set(KELVARO_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
