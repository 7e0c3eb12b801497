# The frame layer (the packet reader and writer, the frame head records, the receive and send
# stores) needs only the class library: it is a library of its own, which the rest of the area
# links, so that a program over frames alone (Tools/NetFrameFuzz) builds without the engine.
set(_frame_sources "${AREA_DIR}/NetPacket.cpp" "${AREA_DIR}/NetFrame.cpp" "${AREA_DIR}/NetBuffers.cpp")
get_target_property(_area_sources ${AREA_TARGET} SOURCES)
list(REMOVE_ITEM _area_sources ${_frame_sources})
set_property(TARGET ${AREA_TARGET} PROPERTY SOURCES ${_area_sources})
add_library(OlvexNetFrames STATIC ${_frame_sources})
target_include_directories(OlvexNetFrames PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(OlvexNetFrames PUBLIC OlvexCorlib)
olvex_batch_library_sources(OlvexNetFrames)
target_link_libraries(${AREA_TARGET} PUBLIC OlvexNetFrames)
