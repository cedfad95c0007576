# What both Windows toolchains share: mingw-w64's posix thread model
# (std::mutex, std::thread) for the CMAKE_SYSTEM_PROCESSOR the including
# toolchain file sets, which names the compiler triple.
set(CMAKE_SYSTEM_NAME Windows)
set(ODU_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${ODU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ODU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ODU_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ODU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
