# Every build switch of the project lives here, so that one file tells how the game can be built.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Line tables instead of full debug information: crash backtraces still name the file and line,
# and the optimised build compiles a third faster (CI may have two cores).
if(CMAKE_CXX_FLAGS_RELWITHDEBINFO STREQUAL "-O2 -g -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG" CACHE STRING "Flags of the default build" FORCE)
endif()
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

option(CITYDRIVE_BUILD_TESTS "Build the GoogleTest suites" ON)
option(CITYDRIVE_BUILD_BENCH "Build the Google Benchmark suites" ON)
option(CITYDRIVE_BUILD_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(CITYDRIVE_SANITIZE "Build with address and undefined-behaviour sanitizers" OFF)
option(CITYDRIVE_WERROR "Treat warnings as errors" OFF)
option(CITYDRIVE_DEV_SWITCHES "Honour development-only menu switches (free coins, data wipe)" OFF)

# Shared interface target: standard, warnings and sanitizers for every target of the project.
add_library(citydrive_options INTERFACE)
target_compile_features(citydrive_options INTERFACE cxx_std_20)
target_compile_options(citydrive_options INTERFACE -Wall -Wextra -Wpedantic)
# gcc 12 at -O3 reports string concatenation in its own headers as overlapping copies (a known
# false alarm of -Wrestrict); optimised builds would otherwise drown real warnings in it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(citydrive_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(CITYDRIVE_WERROR)
  target_compile_options(citydrive_options INTERFACE -Werror)
endif()
if(CITYDRIVE_SANITIZE)
  # float-cast-overflow is named because gcc leaves it out of "undefined" (clang has it there):
  # a float too large for the int it is converted to is exactly what outside data can hold.
  set(citydrive_sanitizers address,undefined,float-cast-overflow)
  target_compile_options(citydrive_options INTERFACE -fsanitize=${citydrive_sanitizers} -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(citydrive_options INTERFACE -fsanitize=${citydrive_sanitizers})
  # A sanitized build at -O0 plays the game's journeys four times slower than at -O1 for no more
  # findings; line tables are all a sanitizer report needs to name the file and line.
  target_compile_options(citydrive_options INTERFACE $<$<CONFIG:Debug>:-O1 -g1>)
endif()
if(CITYDRIVE_DEV_SWITCHES)
  target_compile_definitions(citydrive_options INTERFACE CITYDRIVE_DEV_SWITCHES=1)
endif()
# Content (data assets, scene data) is read from the source tree unless --content-dir says otherwise.
target_compile_definitions(citydrive_options INTERFACE CITYDRIVE_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
target_include_directories(citydrive_options INTERFACE ${PROJECT_SOURCE_DIR})

find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest)
find_package(benchmark)

# Bullet and Recast/Detour ship as Debian packages without exported CMake targets we can rely on;
# wrap them as imported targets so engine/physics and engine/nav name them like any other dependency.
find_path(BULLET_INCLUDE_DIR btBulletDynamicsCommon.h PATH_SUFFIXES bullet)
find_library(BULLET_DYNAMICS BulletDynamics)
find_library(BULLET_COLLISION BulletCollision)
find_library(BULLET_LINEARMATH LinearMath)
if(BULLET_INCLUDE_DIR AND BULLET_DYNAMICS)
  add_library(citydrive_bullet INTERFACE)
  target_include_directories(citydrive_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIR})
  target_link_libraries(citydrive_bullet INTERFACE ${BULLET_DYNAMICS} ${BULLET_COLLISION} ${BULLET_LINEARMATH})
endif()
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(RECAST_LIB Recast)
find_library(DETOUR_LIB Detour)
find_library(DETOUR_CROWD_LIB DetourCrowd)
if(RECAST_INCLUDE_DIR AND RECAST_LIB)
  add_library(citydrive_recast INTERFACE)
  target_include_directories(citydrive_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(citydrive_recast INTERFACE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})
endif()
