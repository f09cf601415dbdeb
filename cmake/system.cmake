# The program's subsystems form one library, torvexa_system, so tests link what the program links.
# shell/main.cpp holds only the process entry point and goes into the executable.
set(system_dirs common modbus shell params status scope canopen profile)
set(system_sources)
foreach(dir ${system_dirs})
  file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND system_sources ${dir_sources})
endforeach()
list(FILTER system_sources EXCLUDE REGEX "/shell/main\\.cpp$")

# The parameter descriptor tables are pure data with no platform below them; the simulated drive
# takes its parameter defaults from them too.
list(FILTER system_sources EXCLUDE REGEX "/params/pa_table\\.cpp$")
add_library(torvexa_pa_tables STATIC ${PROJECT_SOURCE_DIR}/params/pa_table.cpp)
target_include_directories(torvexa_pa_tables PUBLIC ${PROJECT_SOURCE_DIR})

if(system_sources)
  # An object library: every file is linked into whatever links it, so callbacks that a file only
  # registers by name (and nothing calls directly) are always there for the panel file, and the
  # placeholders of functions not yet written yield to the real ones.
  add_library(torvexa_system OBJECT ${system_sources})
  target_include_directories(torvexa_system PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(torvexa_system PUBLIC torvexa_pa_tables)
  if(TARGET torvexa_platform)
    target_link_libraries(torvexa_system PUBLIC torvexa_platform)
  endif()
  if(TARGET torvexa_uir)
    target_link_libraries(torvexa_system PUBLIC torvexa_uir)
  endif()
endif()

if(TORVEXA_WITH_QT AND TARGET torvexa_qtview AND EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  add_executable(torvexa ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  target_link_libraries(torvexa PRIVATE torvexa_system torvexa_qtview)
endif()

# The sample CANopen dictionary, beside the program, where the program and the demo find it.
configure_file(${PROJECT_SOURCE_DIR}/data/CanOpenObject.XML ${CMAKE_BINARY_DIR}/CanOpenObject.XML COPYONLY)
