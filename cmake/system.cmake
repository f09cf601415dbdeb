# The program's layers, each a library of its own folder, linked only with the layers it may use:
#   platform < common < drive < modbus < status < params, canopen < scope; profile < shell
# A layer that names something defined higher up does not link, in the program nor in any test.
#
# torvexa_layer(<folder> USES <libraries>) makes torvexa_<folder> of every .cpp in the folder.
# Its files are compiled once, into a static archive, and whoever links torvexa_<folder> takes
# the whole archive: a file whose callbacks the panel file names only by their registration (and
# nothing calls directly) would otherwise be left out of the program, and each file's references
# are resolved against the layers below, even when nothing calls that file.
function(torvexa_layer folder)
  cmake_parse_arguments(L "" "" "USES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/shell/main\\.cpp$")
  add_library(torvexa_${folder}_archive STATIC ${sources})
  target_link_libraries(torvexa_${folder}_archive PUBLIC ${L_USES})
  add_library(torvexa_${folder} INTERFACE)
  target_link_libraries(torvexa_${folder} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,torvexa_${folder}_archive>")
endfunction()

# The drive's description: register numbers, parameter descriptor tables, enumeration texts.
# Pure data, read by the subsystems and by the simulated drive, which takes only the objects it
# uses (it registers no callbacks).
file(GLOB drive_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/drive/*.cpp)
add_library(torvexa_drive STATIC ${drive_sources})
target_include_directories(torvexa_drive PUBLIC ${PROJECT_SOURCE_DIR})

torvexa_layer(common USES torvexa_platform torvexa_uir)
torvexa_layer(modbus USES torvexa_common torvexa_drive)
torvexa_layer(status USES torvexa_modbus)
# The parameter table and the dictionary tree add rows to the live monitor; the test panel reads
# the parameter set.
torvexa_layer(params USES torvexa_status)
torvexa_layer(canopen USES torvexa_status)
torvexa_layer(scope USES torvexa_params)
torvexa_layer(profile USES torvexa_common)
torvexa_layer(shell USES torvexa_params torvexa_status torvexa_scope torvexa_canopen torvexa_profile)

# shell/main.cpp holds only the process entry point; the Qt view draws.
if(TORVEXA_WITH_QT)
  add_executable(torvexa ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  target_link_libraries(torvexa PRIVATE torvexa_shell torvexa_qtview)
endif()

# The sample CANopen dictionary, beside the program, where the program and the demo find it.
configure_file(${PROJECT_SOURCE_DIR}/data/CanOpenObject.XML ${CMAKE_BINARY_DIR}/CanOpenObject.XML COPYONLY)
