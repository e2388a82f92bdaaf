# Instruments everything built from here on for libFuzzer's coverage and with
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding stops the run.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (configure with CMAKE_CXX_COMPILER=clang++-14)")
endif()

set(KORV_SANITIZERS "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${CMAKE_C_FLAGS} ${KORV_SANITIZERS} -fsanitize=fuzzer-no-link")
set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${KORV_SANITIZERS} -fsanitize=fuzzer-no-link")
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${KORV_SANITIZERS}")
